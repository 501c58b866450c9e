// The prediction queue between two threads: arrival order across its two
// sources, one thread processing at a time, no entry stranded when one
// arrives just as the processing thread leaves, the 11th pending entry, and
// a processing thread that gives up.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/prediction/belief_queue.h"
#include "tests/support/test_support.h"

namespace {

// The queue only carries node pointers: fake ones number the entries.
BELIEF_NODE* node(intptr_t n) { return reinterpret_cast<BELIEF_NODE*>(n); }
intptr_t number(const BELIEF_OBSERVATION& o) { return reinterpret_cast<intptr_t>(o.node); }

// The processing thread's loop, recording what it takes.
void process(std::vector<intptr_t>* taken) {
  do taken->push_back(number(belief_queue_oldest()));
  while (belief_queue_remove());
}

TEST(BeliefQueue, EntriesFromBothSourcesAreTakenInArrivalOrder) {
  belief_queue_reset();
  // The first append finds the queue idle: its caller processes.
  ASSERT_TRUE(add_belief_queue(HEARD_SOLO, node(1), 1.0f));
  // Meanwhile both sources append; each finds it busy.
  EXPECT_FALSE(add_belief_queue(PLAYED_ACCOMP, node(2), 2.0f));
  EXPECT_FALSE(add_belief_queue(HEARD_SOLO, node(3), 3.0f));
  EXPECT_FALSE(add_belief_queue(PLAYED_ACCOMP, node(4), 4.0f));
  EXPECT_EQ(belief_queue.collisions.load(), 3);
  EXPECT_EQ(belief_queue.pending.load(), 4);
  std::vector<intptr_t> taken;
  process(&taken);
  EXPECT_EQ(taken, (std::vector<intptr_t>{1, 2, 3, 4}));
  EXPECT_EQ(belief_queue.pending.load(), 0);
  // Idle again: the next append processes.
  EXPECT_TRUE(add_belief_queue(PLAYED_ACCOMP, node(5), 5.0f));
  // One arrives after the processing thread took the last entry, just
  // before it removes it: that removal does not leave it stranded.
  EXPECT_EQ(number(belief_queue_oldest()), 5);
  EXPECT_FALSE(add_belief_queue(HEARD_SOLO, node(6), 6.0f));
  ASSERT_TRUE(belief_queue_remove());
  EXPECT_EQ(number(belief_queue_oldest()), 6);
  EXPECT_FALSE(belief_queue_remove());
}

TEST(BeliefQueue, TheEleventhPendingEntryStopsAndAGiveUpLeavesTheQueueIdle) {
  belief_queue_reset();
  ASSERT_TRUE(add_belief_queue(HEARD_SOLO, node(1), 1.0f));
  for (int i = 1; i < MAX_BELIEF_QUEUE; ++i) add_belief_queue(i % 2 ? PLAYED_ACCOMP : HEARD_SOLO, node(i + 1), 1.0f);
  EXPECT_EQ(stop_message([] { add_belief_queue(HEARD_SOLO, node(99), 1.0f); }),
            "out of room in add_belief_queue()\n");
  // The processing thread stops while entering: it drops what is pending.
  belief_queue_abandon();
  EXPECT_EQ(belief_queue.pending.load(), 0);
  EXPECT_TRUE(add_belief_queue(HEARD_SOLO, node(7), 7.0f));
  std::vector<intptr_t> taken;
  process(&taken);
  EXPECT_EQ(taken, (std::vector<intptr_t>{7}));
}

// Two producers append as fast as they can, each processing whenever it
// finds the queue idle, as the recording thread and the callback do. Every
// entry is taken exactly once, by one thread at a time, each producer's in
// its own order; none is left behind when the last producer returns.
TEST(BeliefQueue, TwoThreadsAppendingAtOnceLoseNothing) {
  belief_queue_reset();
  constexpr int PER_SOURCE = 100000;
  std::atomic<bool> processing{false};
  std::atomic<bool> overlapped{false};
  // Written only by the processing thread; the queue hands it on.
  std::vector<intptr_t> taken;
  taken.reserve(2 * PER_SOURCE);
  std::atomic<int> ready{0};
  auto producer = [&](BELIEF_SOURCE source) {
    ready.fetch_add(1);
    while (ready.load() < 2) std::this_thread::yield();  // both at once
    for (intptr_t i = 1; i <= PER_SOURCE; ++i) {
      // A performance never has ten observations pending; this one waits.
      while (belief_queue.pending.load() >= MAX_BELIEF_QUEUE - 1) std::this_thread::yield();
      if (!add_belief_queue(source, node(i * 2 + source), 0.0f)) continue;
      if (processing.exchange(true)) overlapped = true;
      for (;;) {
        taken.push_back(number(belief_queue_oldest()));
        // Until the removal that empties it, no other thread may process.
        processing = false;
        if (!belief_queue_remove()) break;
        if (processing.exchange(true)) overlapped = true;
      }
    }
  };
  std::thread solo(producer, HEARD_SOLO);
  std::thread accomp(producer, PLAYED_ACCOMP);
  solo.join();
  accomp.join();
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(belief_queue.pending.load(), 0);
  ASSERT_EQ(taken.size(), 2u * PER_SOURCE);
  intptr_t last[2] = {0, 0};
  for (intptr_t n : taken) {
    const int source = static_cast<int>(n % 2);
    ASSERT_EQ(n / 2, last[source] + 1) << "out of order or twice";
    last[source] = n / 2;
  }
}

}  // namespace
