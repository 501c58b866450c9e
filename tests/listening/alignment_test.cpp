// The offline alignment of a rendered take, whose onsets are known exactly:
// with and without the take's accompaniment times, and with a note placed
// by hand.
#include "engine/listening/alignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"
#include "engine/listening/follower.h"
#include "engine/listening/graph.h"
#include "engine/listening/snapshot_store.h"
#include "engine/listening/tokens.h"
#include "engine/score/score_model.h"
#include "engine/score/writable_score.h"
#include "engine/takes/take_state.h"
#include "tests/listening/listening_fixture.h"
#include "tests/listening/rendered_take.h"
#include "tests/support/test_support.h"

namespace {

// A synthesised soloist has clean onsets: the alignment must put nearly
// every one within 50 ms (under two tokens) and none further than 100 ms.
constexpr double kTolerance = 0.050;
constexpr double kWorst = 0.100;
constexpr double kWithinShare = 0.90;

class RenderedAlignment : public ::testing::Test {
 protected:
  void SetUp() override {
    listening_setup();
    follower_reset();
    settings.accomp_on_speakers = 0;  // headphones: the microphone hears the soloist alone
    take_ = load_rendered_take();
    ASSERT_FALSE(take_.notes.empty());
    ASSERT_TRUE(select_player_piece("default", "chorale"));
    ASSERT_TRUE(select_take("chorale.000"));
    make_folders(take_folder());
    set_dp_range(score.solo[0].wholerat, score.solo[score.num_solo - 1].wholerat);
    build_graph(follower.first_note, follower.last_note);
  }
  void TearDown() override { settings.accomp_on_speakers = 1; }

  void write_accomp_file() {
    std::vector<float> secs = rendered_accomp_secs();
    std::string text;
    char line[200];
    for (int a = 0; a < score.num_accomp; ++a) {
      std::snprintf(line, sizeof line, "%s\t%f\n", score.accomp[a].name, secs[a]);
      text += line;
    }
    write_text(take_file("acc"), text);
  }

  // Every true onset against the aligned one; `skip` is left out.
  void expect_aligned(int skip = -1) {
    int within = 0, counted = 0;
    for (size_t k = 0; k < take_.notes.size(); ++k) {
      int n = take_.notes[k];
      if (n == skip) continue;
      double error = score.solo[n].onset_secs - take_.onset_secs[k];
      EXPECT_LE(std::fabs(error), kWorst) << score.solo[n].name;
      // Placed where its attack is heard: never before its token, always
      // before the next note's.
      EXPECT_GE(score.solo[n].onset_secs, frames_to_secs(score.solo[n].frame) - 1e-4) << score.solo[n].name;
      if (n < follower.last_note) {
        EXPECT_LT(score.solo[n].onset_secs, frames_to_secs(score.solo[n + 1].frame)) << score.solo[n].name;
      }
      within += std::fabs(error) <= kTolerance;
      ++counted;
    }
    EXPECT_GE(within, kWithinShare * counted) << within << " of " << counted;
  }

  TempDataRoot root_;
  RenderedTake take_;
};

TEST_F(RenderedAlignment, FindsEveryOnsetWithTheTakesAccompanimentTimes) {
  write_accomp_file();
  ASSERT_TRUE(align_take());
  EXPECT_FLOAT_EQ(alignment.progress, 1.0f);
  expect_aligned();
  // Each note starts two tokens after the previous one at the earliest.
  for (int n = follower.first_note + 1; n <= follower.last_note; ++n)
    EXPECT_GE(score.solo[n].frame, score.solo[n - 1].frame + 2) << score.solo[n].name;
  // The store holds posteriors: every token's pairs sum to 1.
  for (int64_t t = 0; t < alignment.num_tokens; t += 97) {
    double sum = 0;
    for (int j = 0; j < snapshots.count[t]; ++j) sum += token_pairs(t)[j].prob;
    EXPECT_NEAR(sum, 1.0, 1e-4) << "token " << t;
  }
}

TEST_F(RenderedAlignment, AlignsATakeWithoutAccompanimentTimes) {
  log_capture_begin();
  bool aligned = align_take();
  std::string log = log_capture_text();
  log_capture_end();
  EXPECT_NE(log.find("couldn't find " + take_file("acc")), std::string::npos) << log;
  ASSERT_TRUE(aligned);
  expect_aligned();
}

TEST_F(RenderedAlignment, KeepsANotePlacedByHand) {
  write_accomp_file();
  // A note in the middle, placed four tokens after its true onset.
  const size_t k = take_.notes.size() / 2;
  const int n = take_.notes[k];
  const int fixed_token = static_cast<int>(std::lround(secs_to_frames(take_.onset_secs[k]))) + 4;
  SOLO_NOTE& note = writable_score.solo[n];
  note.fixed = 1;
  note.frame = fixed_token;
  note.onset_frame = static_cast<float>(fixed_token);
  note.onset_secs = 12.5f;  // whatever the hand put there stays

  ASSERT_TRUE(align_take());
  EXPECT_EQ(note.frame, fixed_token);
  EXPECT_FLOAT_EQ(note.onset_secs, 12.5f);
  // The forward pass entered the note exactly there and nowhere else.
  for (int64_t t = 0; t < alignment.num_tokens; ++t) {
    double entry = 0;
    for (int j = 0; j < snapshots.count[t]; ++j) {
      const gnode& s = graph_state(token_pairs(t)[j].state);
      if (s.note == n && s.position == 0) entry += token_pairs(t)[j].prob;
    }
    if (t == fixed_token)
      EXPECT_GT(entry, 0.5);
    else
      EXPECT_EQ(entry, 0.0) << "token " << t;
  }
  EXPECT_GE(score.solo[n + 1].frame, fixed_token + 2);
  expect_aligned(n);
}

}  // namespace
