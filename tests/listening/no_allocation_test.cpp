// The per-token path and the graph build must not allocate: every
// allocation in this program is counted while a check is armed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/listening/alignment.h"
#include "engine/listening/features.h"
#include "engine/listening/follower.h"
#include "engine/listening/graph.h"
#include "engine/listening/likelihood.h"
#include "engine/listening/signals.h"
#include "engine/listening/state_likelihood.h"
#include "engine/listening/state_kinds.h"
#include "engine/listening/templates.h"
#include "tests/listening/listening_fixture.h"
#include "tests/support/count_new.h"

TEST(NoAllocation, TokensLikelihoodsAndGraphBuildsAllocateNothing) {
  // The test is skipped where allocations are not counted, rather than passing with a count that
  // was never taken.
  if (!TEMBROOK_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under a sanitizer";
  listening_setup();
  for (int p : {60, 62, 64, 65, 67}) add_test_note({p}, 14, 3);
  build_templates();
  auto tone = render_tone(330, 1.0, 5000, 5);
  set_listening_signals(tone.data(), tone.data(), tone.size());

  // The count is zeroed and armed only after notes, templates and signals exist, so set-up
  // allocations are not counted.
  heap_watch::allocations = 0;
  heap_watch::counting = true;
  // The graph build runs inside the armed window, so it is checked as well.
  GRAPH_ENDS ends = build_graph(0, 4);
  double sum = 0;
  // Every graph state is scored for each of 20 tokens; sum must come out positive, showing the
  // calls did real work.
  for (int t = 0; t < 20; ++t) {
    token_features(t);
    for (int32_t id = 0; id < graph.num_states; ++id) {
      const gnode& s = graph_state(id);
      sum +=
          frame_likelihood(s.position, s.note, nullptr, s.kind, s.pitch, s.prev_pitch, nullptr, 1);
    }
  }
  heap_watch::counting = false;
  EXPECT_EQ(heap_watch::allocations.load(), 0);
  EXPECT_GT(sum, 0);
  EXPECT_NE(ends.start, ends.end);
}

TEST(NoAllocation, FollowerStepsAllocateNothing) {
  if (!TEMBROOK_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under a sanitizer";
  listening_setup();
  follower_reset();
  const int pitches[] = {60, 64, 67, 72, 67};
  for (int p : pitches) add_test_note({p}, 12, 3);
  build_templates();
  // Each note 0.4 s (12.5 tokens), as the length model expects.
  std::vector<int16_t> solo;
  for (int p : pitches) {
    // Equal-tempered frequency from MIDI pitch: 69 gives 440 Hz, 60 about 261.6 Hz.
    auto tone = render_tone(440 * std::pow(2.0, (p - 69) / 12.0), 0.4, 5000, 5);
    solo.insert(solo.end(), tone.begin(), tone.end());
  }
  // Unlike the first test, no accompaniment signal is given.
  set_listening_signals(solo.data(), nullptr, static_cast<int64_t>(solo.size()));
  set_dp_range(score.solo[0].wholerat, score.solo[4].wholerat);
  build_graph(0, 4);
  init_follower(FOLLOW_MODE::DETECT_TEST);

  heap_watch::allocations = 0;
  heap_watch::counting = true;
  // Only whole tokens are stepped; a trailing partial frame is left out.
  const int64_t tokens = static_cast<int64_t>(solo.size()) / FRAME_SAMPLES;
  for (int64_t t = 0; t < tokens; ++t) {
    // Each token follows the same order: set follower.t, compute features, then likelihoods, then
    // detect_step.
    follower.t = t;
    token_features(t);
    new_token_likelihoods(100);
    detect_step();
  }
  heap_watch::counting = false;
  EXPECT_EQ(heap_watch::allocations.load(), 0);
  // awaited past 2 shows the follower moved through several notes while counting was armed.
  EXPECT_GT(follower.awaited, 2) << "the steps heard notes, so the lookback ran";
}
