// Small pieces for the belief network's tests: written as piece files,
// loaded, and built into a network with clique trees at equilibrium.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/prediction/belief_network.h"
#include "engine/prediction/belief_queue.h"
#include "engine/prediction/belief_state.h"
#include "engine/linalg/matrix_pools.h"
#include "engine/prediction/network_build.h"
#include "engine/prediction/prediction.h"
#include "engine/prediction/piece_prediction.h"
#include "engine/score/piece.h"
#include "engine/score/score_model.h"
#include "tests/support/test_support.h"

// Onsets as whole-note fractions ("0/1", "1/4", ...); each note lasts until
// the next onset of its part, the last one an eighth.
struct SMALL_PIECE {
  SMALL_PIECE(std::vector<std::string> solo_onsets, std::vector<std::string> accomp_onsets,
              std::string marks = "")
      : solo(std::move(solo_onsets)), accomp(std::move(accomp_onsets)), hnd(std::move(marks)) {}
  std::vector<std::string> solo;
  std::vector<std::string> accomp;
  std::string hnd;                       // hand marks: cues and exchange points
  std::string tch = "0/1\t1/4 = 120\n";  // 2 s per whole note
  int measures = 4;
};

inline std::string note_lines(const std::vector<std::string>& onsets, char kind, int pitch) {
  std::string text;
  for (size_t i = 0; i < onsets.size(); ++i) {
    std::string off = i + 1 < onsets.size() ? onsets[i + 1] : "";
    if (off.empty()) {
      int num = 0, den = 1;
      std::sscanf(onsets[i].c_str(), "%d/%d", &num, &den);
      off = std::to_string(num * 8 + den) + "/" + std::to_string(den * 8);
    }
    text += std::string(1, kind) + " " + onsets[i] + " 90 " +
            std::to_string(pitch + static_cast<int>(i % 5)) + " 80\n";
    text += std::string(1, kind) + " " + off + " 80 " +
            std::to_string(pitch + static_cast<int>(i % 5)) + " 0\n";
  }
  return text;
}

inline std::string write_small_piece(const TempDir& dir, const SMALL_PIECE& piece) {
  std::string folder = dir.path() + "small/";
  std::filesystem::create_directories(folder);
  std::string stem = folder + "small";
  std::string bar;
  for (int m = 1; m <= piece.measures; ++m) bar += std::to_string(m) + " 4/4\n";
  write_text(stem + ".bar", bar);
  write_text(stem + ".tch", piece.tch);
  write_text(stem + ".solo", note_lines(piece.solo, 'n', 60));
  write_text(stem + ".acc", note_lines(piece.accomp, 'a', 40));
  if (!piece.hnd.empty()) write_text(stem + ".hnd", piece.hnd);
  return stem;
}

// Where the helpers below say a performance stands: the next accompaniment
// note not yet sounded (the range is the whole piece).
inline int32_t next_accomp = 0;

// An onset entered at once and the next accompaniment note recalculated, as
// the thread that processes the prediction queue does with each entry.
inline RECALC hear_solo(int s, float time) {
  return enter_and_recalc(belief_network.solo_node[s].obs, time, next_accomp, score.num_accomp - 1);
}
inline RECALC hear_accomp(int a, float time) {
  return enter_and_recalc(belief_network.accomp_node[a].obs, time, next_accomp, score.num_accomp - 1);
}

// A piece read with prediction's stage of a load (cue points, the trained
// model); 1 or 0 as read_piece.
inline int read_piece_for_prediction(const char* stem, const char* player_folder = "") {
  const int loaded = read_piece(stem, player_folder);
  if (loaded) prepare_piece_prediction();
  return loaded;
}

// Loads the piece at `stem`, builds its network with the trained laws the
// network holds, and every clique tree; the prior state is recalled.
inline void load_network(const std::string& stem) {
  belief_queue_reset();
  next_accomp = 0;
  ASSERT_EQ(read_piece_for_prediction(stem.c_str()), 1) << score.failure;
  ASSERT_EQ(add_composite_graph_xchg(belief_network.trained), 1);
  build_trees_in_range(RAT{-1000, 1}, RAT{1000, 1});
  recall_all_belief_states();
}

inline void load_small_piece(const TempDir& dir, const SMALL_PIECE& piece) {
  belief_network_reset();
  load_network(write_small_piece(dir, piece));
}

struct TIME_LAW {
  double mean;
  double variance;
};

inline TIME_LAW accomp_law(int a) {
  TIME_LAW law{};
  node_time(belief_network.accomp_node[a].obs, &law.mean, &law.variance);
  return law;
}

inline TIME_LAW solo_law(int s) {
  TIME_LAW law{};
  node_time(belief_network.solo_node[s].obs, &law.mean, &law.variance);
  return law;
}

inline int count_components_with_trees() {
  int n = 0;
  for (int c = 0; c < belief_network.num_components; ++c)
    n += belief_network.component[c].root != nullptr;
  return n;
}
