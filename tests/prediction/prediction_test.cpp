// Run-time prediction: the observation queue between two threads, the
// target times recalc hands to playback, and the oracle's targets.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/core/stop.h"
#include "engine/prediction/propagation.h"
#include "tests/prediction/network_helpers.h"
#include "tests/score/piece_helpers.h"

namespace {

// Recalc calls set rate; the test's set rate records which note was just
// entered and can hold the processing thread there.
struct QUEUE_WATCH {
  std::vector<BELIEF_NODE*> entered;
  std::atomic<bool> hold{false};
  std::atomic<bool> holding{false};
} watch;

// The entry the processing thread is entering (it stays in its ring until
// removed).
BELIEF_NODE* being_entered() {
  const BELIEF_RING& ring = belief_queue.ring[belief_queue.current];
  return ring.entry[ring.taken.load() % BELIEF_RING_SLOTS].node;
}

void watching_set_rate() {
  watch.entered.push_back(being_entered());
  if (watch.hold.exchange(false)) {
    watch.holding = true;
    while (watch.holding) std::this_thread::yield();
  }
}

SMALL_PIECE eighths(int solo_notes) {
  std::vector<std::string> solo, accomp;
  for (int i = 0; i < solo_notes; ++i) solo.push_back(std::to_string(i) + "/8");
  for (int i = 0; i < solo_notes; i += 2) accomp.push_back(std::to_string(i) + "/8");
  return {solo, accomp};
}

TEST(Prediction, AnObservationArrivingWhileAnotherIsEnteredWaitsItsTurn) {
  TempDir dir;
  load_small_piece(dir, eighths(8));
  playback_link.set_rate = watching_set_rate;
  playback_link.set_rate_to_one = watching_set_rate;
  playback_link.cur_accomp->store(2);
  watch.entered.clear();
  watch.hold = true;

  std::thread recording([] { observe_solo(1, 10.25f); });
  while (!watch.holding) std::this_thread::yield();
  // The playback side finds the queue busy: it appends and returns at once.
  observe_accomp(1, 10.5f);
  EXPECT_EQ(belief_queue.collisions, 1);
  EXPECT_EQ(belief_queue.pending, 2);
  watch.holding = false;
  recording.join();

  ASSERT_EQ(watch.entered.size(), 2u);  // recalc after each, in arrival order
  EXPECT_EQ(watch.entered[0], score.solo[1].obs_node);
  EXPECT_EQ(watch.entered[1], score.accomp[1].obs_node);
  EXPECT_EQ(belief_queue.pending, 0);  // idle again
  TIME_LAW both = accomp_law(2);

  // Entering the same two by hand gives the same posterior.
  recall_all_belief_states();
  enter_observation(score.solo[1].obs_node, 10.25);
  enter_observation(score.accomp[1].obs_node, 10.5);
  TIME_LAW by_hand = accomp_law(2);
  EXPECT_NEAR(both.mean, by_hand.mean, 1e-9);
  EXPECT_NEAR(both.variance, by_hand.variance, 1e-9);
  EXPECT_NEAR(score.accomp[2].target_time, both.mean, 1e-4);
  playback_link_reset();
}

TEST(Prediction, AFullQueueOrAStopWhileEnteringStopsTheProgramCleanly) {
  TempDir dir;
  load_small_piece(dir, eighths(4));
  // Another thread has found the queue idle and is entering its entry.
  ASSERT_TRUE(add_belief_queue(PLAYED_ACCOMP, score.accomp[0].obs_node, 1.0f));
  for (int i = 1; i < MAX_BELIEF_QUEUE; ++i) observe_solo(1, 1.0f);
  EXPECT_EQ(stop_message([] { observe_solo(1, 1.0f); }), "out of room in add_belief_queue()\n");
  belief_queue_reset();

  // A stop while entering leaves the queue idle for the next observation.
  playback_link.set_rate = [] { stop_program("rate control gave up\n"); };
  playback_link.cur_accomp->store(1);
  EXPECT_EQ(stop_message([] { observe_solo(1, 1.0f); }), "rate control gave up\n");
  EXPECT_EQ(belief_queue.pending, 0);
  playback_link.set_rate = nullptr;
  observe_solo(2, 1.5f);
  EXPECT_EQ(playback_link.set_rate_calls, 1);
  playback_link_reset();
}

TEST(Prediction, TargetsStayUnknownUntilTheirPhraseIsHeard) {
  TempDir dir;
  // The second phrase starts with the soloist's cue at the third beat.
  load_small_piece(dir,
                   {{"0/1", "1/4", "1/2", "3/4", "1/1"}, {"1/4", "3/4", "1/1"}, "cue\t1+1/2\n"});
  ASSERT_EQ(belief_network.num_components, 2);
  playback_link.cur_accomp->store(1);
  observe_solo(0, 5.0f);  // the first phrase says nothing about the second
  EXPECT_TRUE(std::isinf(score.accomp[1].target_time));
  EXPECT_EQ(playback_link.rate_one_calls, 1);
  EXPECT_EQ(playback_link.set_rate_calls, 0);
  observe_solo(2, 7.0f);
  EXPECT_NEAR(score.accomp[1].target_time, 7.5, 0.01);
  EXPECT_EQ(playback_link.set_rate_calls, 1);

  // Past the range's last note observations still go in; nothing changes.
  *playback_link.last_accomp = 0;
  playback_link.cur_accomp->store(1);
  float target = score.accomp[1].target_time;
  observe_solo(3, 7.4f);
  EXPECT_EQ(score.accomp[1].target_time, target);
  EXPECT_EQ(playback_link.set_rate_calls, 1);
  EXPECT_LT(accomp_law(1).variance, 0.01 + 5.0);
}

TEST(Prediction, OracleTargetsFollowTheWholeTake) {
  TempDir dir;
  load_small_piece(dir, eighths(8));
  // The soloist plays a steady 2.4 s per whole note.
  std::string parse;
  for (int s = 0; s < score.num_solo; ++s)
    parse += std::string(score.solo[s].name) + " " +
             std::to_string(3.0 + 2.4 * score.solo[s].time) + "\n";
  write_text(dir.file("take.atm"), parse);
  oracle_targets(dir.file("take.atm").c_str(), 0);
  for (int a = 0; a < score.num_accomp; ++a) {
    double expected = 3.0 + 2.4 * score.accomp[a].time;
    EXPECT_NEAR(score.accomp[a].target_time, expected, 0.01) << a;
    EXPECT_EQ(score.accomp[a].played_time, score.accomp[a].target_time);
  }
  EXPECT_EQ(stop_message([&] { oracle_targets(dir.file("none.atm").c_str(), 0); }),
            "failed reading data observation\n");
}

}  // namespace
