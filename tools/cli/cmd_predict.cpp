// tembrook-cli predict: replays a take's observed onsets into the belief
// network one by one, in time order, and shows after each where the next
// accompaniment note is expected; then how close the predictions of the
// accompaniment notes that sound with solo notes came to the soloist.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/paths.h"
#include "engine/measure/statistics.h"
#include "engine/prediction/belief_network.h"
#include "engine/prediction/belief_state.h"
#include "engine/prediction/example.h"
#include "engine/prediction/network_build.h"
#include "engine/prediction/prediction.h"
#include "engine/score/piece.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"
#include "tools/cli/args.h"
#include "tools/cli/commands.h"
#include "tools/cli/piece_arg.h"

namespace {

struct ONSET {
  float time;
  int solo;    // solo note index, or -1
  int accomp;  // accompaniment note index, or -1
};

bool read_position(const Args& args, const char* name, RAT fallback, RAT* out) {
  auto text = args.option(name);
  if (!text) {
    *out = fallback;
    return true;
  }
  *out = pos_from_string(text->c_str());
  if (rat_is_invalid(*out) || out->den <= 0) {
    std::fprintf(stderr, "predict: no position %s in this piece\n", text->c_str());
    return false;
  }
  return true;
}

bool in_range(RAT p, RAT from, RAT to) { return rat_cmp(p, from) >= 0 && rat_cmp(p, to) <= 0; }

// The parse's notes that the piece knows, in time order.
std::vector<ONSET> onsets_of(const EXAMPLE& parse, RAT from, RAT to, int* unknown) {
  std::unordered_map<std::string, int> solo, accomp;
  for (int s = 0; s < score.num_solo; ++s) solo.emplace(score.solo[s].name, s);
  for (int a = 0; a < score.num_accomp; ++a) accomp.emplace(score.accomp[a].name, a);
  std::vector<ONSET> onsets;
  *unknown = 0;
  for (const EXAMPLE_ENTRY& e : parse.entry) {
    if (auto s = solo.find(e.name); s != solo.end()) {
      if (in_range(score.solo[s->second].wholerat, from, to))
        onsets.push_back({e.time, s->second, -1});
    } else if (auto a = accomp.find(e.name); a != accomp.end()) {
      if (in_range(score.accomp[a->second].wholerat, from, to))
        onsets.push_back({e.time, -1, a->second});
    } else {
      ++*unknown;
    }
  }
  std::stable_sort(onsets.begin(), onsets.end(),
                   [](const ONSET& a, const ONSET& b) { return a.time < b.time; });
  return onsets;
}

// The accompaniment note that starts with solo note `s`, or -1.
int coincident_accomp(int s) {
  for (int a = 0; a < score.num_accomp; ++a) {
    int c = rat_cmp(score.accomp[a].wholerat, score.solo[s].wholerat);
    if (c == 0) return a;
    if (c > 0) break;
  }
  return -1;
}

}  // namespace

int cmd_predict(const std::vector<std::string>& words) {
  Args args(words, {});
  if (args.positional().size() != 2 ||
      !args.unknown({"from", "to", "player", "accomp-truth"}).empty() ||
      !args.missing_value().empty()) {
    std::fprintf(stderr,
                 "usage: tembrook-cli predict PIECE PARSE [--from POS --to POS] [--player NAME] "
                 "[--accomp-truth PARSE]\n");
    return 2;
  }
  PIECE_LOAD load;
  if (!resolve_piece("predict", args.positional()[0], &load.folder, &load.tag) ||
      !resolve_player("predict", args, "", &load.player))
    return 1;
  EXAMPLE parse, accomp_truth;
  if (!read_data_observation(args.positional()[1].c_str(), &parse)) {
    std::fprintf(stderr, "predict: can't read %s\n", args.positional()[1].c_str());
    return 1;
  }
  auto truth_path = args.option("accomp-truth");
  if (truth_path && !read_data_observation(truth_path->c_str(), &accomp_truth)) {
    std::fprintf(stderr, "predict: can't read %s\n", truth_path->c_str());
    return 1;
  }
  load.prediction = true;
  if (!load_piece_saying_why("predict", load)) return 1;
  if (score.num_accomp == 0 || score.num_solo == 0) {
    std::fprintf(stderr, "predict: the piece needs solo and accompaniment notes\n");
    return 1;
  }
  RAT first = rat_cmp(score.solo[0].wholerat, score.accomp[0].wholerat) < 0
                  ? score.solo[0].wholerat
                  : score.accomp[0].wholerat;
  RAT last = rat_cmp(score.solo[score.num_solo - 1].wholerat,
                     score.accomp[score.num_accomp - 1].wholerat) > 0
                 ? score.solo[score.num_solo - 1].wholerat
                 : score.accomp[score.num_accomp - 1].wholerat;
  RAT from, to;
  if (!read_position(args, "from", first, &from) || !read_position(args, "to", last, &to)) return 1;

  build_trees_in_range(from, to);
  recall_all_belief_states();
  int first_accomp = 0;
  while (first_accomp < score.num_accomp && rat_cmp(score.accomp[first_accomp].wholerat, from) < 0)
    ++first_accomp;
  int last_accomp = first_accomp - 1;
  while (last_accomp + 1 < score.num_accomp &&
         rat_cmp(score.accomp[last_accomp + 1].wholerat, to) <= 0)
    ++last_accomp;
  int cur = first_accomp;  // the next accompaniment note not yet sounded

  int unknown = 0;
  std::vector<ONSET> onsets = onsets_of(parse, from, to, &unknown);
  if (unknown) std::printf("%d names of the parse are not notes of the piece\n", unknown);
  std::vector<double> errors_ms;
  // Per accompaniment note, the prediction made when the solo onset before
  // it was observed.
  std::vector<double> predicted(score.num_accomp, NAN);
  for (const ONSET& o : onsets) {
    RAT at = o.solo >= 0 ? score.solo[o.solo].wholerat : score.accomp[o.accomp].wholerat;
    const char* name = o.solo >= 0 ? score.solo[o.solo].name : score.accomp[o.accomp].name;
    if (o.solo >= 0) {
      int a = coincident_accomp(o.solo);
      if (a >= 0 && a <= last_accomp) {
        double mean = 0, variance = 0;
        node_time(score.accomp[a].obs_node, &mean, &variance);
        if (std::isfinite(variance)) {
          errors_ms.push_back(1000.0 * std::fabs(mean - o.time));
          std::printf("  %-24s predicted %9.3f  soloist %9.3f  %+7.1f ms\n", score.accomp[a].name,
                      mean, o.time, 1000.0 * (mean - o.time));
        }
      }
    }
    // Everything at or before the observed note has sounded by now.
    while (cur <= last_accomp && rat_cmp(score.accomp[cur].wholerat, at) <= 0) ++cur;
    enter_and_recalc(o.solo >= 0 ? score.solo[o.solo].obs_node : score.accomp[o.accomp].obs_node, o.time, cur,
                     last_accomp);
    if (o.solo >= 0) {
      RAT next_solo = o.solo + 1 < score.num_solo ? score.solo[o.solo + 1].wholerat : to;
      for (int a = cur; a <= last_accomp && rat_cmp(score.accomp[a].wholerat, next_solo) <= 0;
           ++a) {
        double mean = 0, variance = 0;
        accomp_onset(a, &mean, &variance);
        predicted[a] = std::isfinite(variance) ? mean : NAN;
      }
    }
    if (cur > last_accomp) {
      std::printf("%-24s %9.3f  (no accompaniment note left)\n", name, o.time);
      continue;
    }
    double mean = 0, variance = 0;
    accomp_onset(cur, &mean, &variance);
    if (std::isfinite(variance))
      std::printf("%-24s %9.3f  next %-24s at %9.3f sd %.3f\n", name, o.time,
                  score.accomp[cur].name, mean, std::sqrt(variance));
    else
      std::printf("%-24s %9.3f  next %-24s unknown\n", name, o.time, score.accomp[cur].name);
  }
  if (truth_path) {
    std::vector<double> truth_ms;
    for (int a = first_accomp; a <= last_accomp; ++a) {
      const EXAMPLE_ENTRY* truth = find_in_example(accomp_truth, score.accomp[a].name);
      if (truth && !std::isnan(predicted[a]))
        truth_ms.push_back(1000.0 * std::fabs(predicted[a] - truth->time));
    }
    std::printf("predict: accomp_truth=%zu median_ms=%.1f p95_ms=%.1f\n", truth_ms.size(),
                percentile(truth_ms, 0.5), percentile(truth_ms, 0.95));
  }
  std::printf("predict: coincident=%zu median_ms=%.1f p95_ms=%.1f\n", errors_ms.size(),
              percentile(errors_ms, 0.5), percentile(errors_ms, 0.95));
  return 0;
}
