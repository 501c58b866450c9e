// Prediction inside a performance: observations from the recording thread
// and the callback entered in arrival order with a recalculation after each,
// and each new target turned into a rate by the thread that renders.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/phase_vocoder.h"
#include "engine/audio/rate_control.h"
#include "engine/performance/performance_prediction.h"
#include "engine/performance/performance_state.h"
#include "engine/prediction/propagation.h"
#include "engine/score/writable_score.h"
#include "tests/prediction/network_helpers.h"

namespace {

std::vector<NEW_TARGET> posted_targets() {
  std::vector<NEW_TARGET> targets;
  NEW_TARGET t;
  while (take_target(&t)) targets.push_back(t);
  return targets;
}

void set_up_performance(int32_t cur_accomp) {
  performance_reset();
  rate_control_reset();
  rate_control.last_accomp = score.num_accomp - 1;
  performance.cur_accomp = cur_accomp;
}

TEST(PerformancePrediction, ObservationsFromBothThreadsAreEnteredInArrivalOrderWithATargetAfterEach) {
  TempDir dir;
  std::vector<std::string> solo, accomp;
  for (int i = 0; i < 8; ++i) solo.push_back(std::to_string(i) + "/8");
  for (int i = 0; i < 8; i += 2) accomp.push_back(std::to_string(i) + "/8");
  load_small_piece(dir, {solo, accomp});
  set_up_performance(2);
  performance.cur_note = 3;

  // The recording thread found the queue idle and is about to enter its onset;
  // the callback's played note finds it busy, appends and returns at once.
  ASSERT_TRUE(add_belief_queue(HEARD_SOLO, belief_network.solo_node[1].obs, 10.25f));
  std::thread callback([] { observe_accomp(1, 10.6f); });
  callback.join();
  EXPECT_EQ(belief_queue.collisions.load(), 1);
  enter_pending_observations();
  EXPECT_EQ(belief_queue.pending.load(), 0);

  // The same two entered by hand, with the target after each.
  const std::vector<NEW_TARGET> targets = posted_targets();
  recall_all_belief_states();
  enter_observation(belief_network.solo_node[1].obs, 10.25);
  const RECALC after_solo = recalc(2, score.num_accomp - 1);
  enter_observation(belief_network.accomp_node[1].obs, 10.6);
  const RECALC after_both = recalc(2, score.num_accomp - 1);
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0].target_secs, after_solo.target_secs);
  EXPECT_EQ(targets[1].target_secs, after_both.target_secs);
  EXPECT_NE(after_solo.target_secs, after_both.target_secs);
  for (const NEW_TARGET& t : targets) {
    EXPECT_EQ(t.accomp, 2);
    EXPECT_EQ(t.cur_note, 3);  // the solo note expected when it was made
  }
}

// Two phrases: the soloist's cue at the third beat opens the second. The
// orchestra recording has accompaniment note a at 5 + a seconds.
TEST(PerformancePrediction, TheThreadThatRendersSetsTheRateByEachNewTarget) {
  TempDir dir;
  load_small_piece(dir, {{"0/1", "1/4", "1/2", "3/4", "1/1"}, {"1/4", "3/4", "1/1"}, "cue\t1+1/2\n"});
  set_up_performance(1);
  for (int a = 0; a < writable_score.num_accomp; ++a) writable_score.accomp[a].orchestra_time = 5.0f + a;
  vocoder.hop_counter = 0;
  vocoder.orchestra_time = 0;
  vocoder.rate = 0.25f;

  // Nothing heard of the second phrase yet: play on as recorded.
  observe_solo(0, 10.0f);
  EXPECT_EQ(vocoder.rate.load(), 0.25f);  // not before the next hop
  steer_by_new_targets(1);
  EXPECT_EQ(vocoder.rate.load(), 1.0f);

  // The cue heard at 10 s puts the next note at 10.5 s; the recording has
  // it 6 s in, so from time 0 the orchestra runs at about 6 / 10.5: it aims
  // half a hop past the note half a hop before the target, the vocoder's
  // delay.
  observe_solo(2, 10.0f);
  steer_by_new_targets(1);
  EXPECT_NEAR(score.accomp[1].target_time, 10.5, 0.01);
  EXPECT_NEAR(vocoder.rate.load(), (6.0 + HOP_SECS / 2) / (score.accomp[1].target_time - HOP_SECS / 2), 1e-4);

  // A target for a note that has sounded since changes nothing.
  const float rate = vocoder.rate.load();
  observe_solo(3, 10.2f);
  steer_by_new_targets(2);
  EXPECT_EQ(vocoder.rate.load(), rate);
  EXPECT_TRUE(posted_targets().empty());
}

// A note that waits for the soloist's note at its place: the onset of that
// note releases it, though the follower publishes its position only after
// prediction has had the onset.
TEST(PerformancePrediction, TheOnsetANoteWaitsForReleasesIt) {
  TempDir dir;
  load_small_piece(dir, {{"0/1", "1/4", "1/2", "3/4", "1/1"}, {"1/4", "3/4", "1/1"}, "cue\t1+1/2\n"});
  set_up_performance(1);
  for (int a = 0; a < writable_score.num_accomp; ++a) writable_score.accomp[a].orchestra_time = 5.0f + a;
  writable_score.accomp[1].gate = 3;
  vocoder.hop_counter = 0;
  vocoder.orchestra_time = 5.9f;  // where the hold before note 1 stops
  vocoder.rate = 0;
  performance.cur_note = 3;

  observe_solo(2, 10.0f);
  steer_by_new_targets(1);
  EXPECT_EQ(vocoder.rate.load(), 0.0f);  // still waiting for solo note 3

  observe_solo(3, 10.5f);  // heard before the follower has moved on
  steer_by_new_targets(1);
  EXPECT_GT(vocoder.rate.load(), 0.0f);
}

}  // namespace
