/*
 * Tests SpscRing, a fixed-capacity ring for one producer and one consumer: the producer writes
 * into claim() and makes the item visible with publish(), while the consumer reads front() or the
 * contiguous front_run() and frees items with pop(). claim returns null when the ring is full and
 * front returns null when it is empty.
 */
#include "engine/core/spsc_ring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

// A capacity that does not divide 2^32, wrapped many times over.
TEST(SpscRing, PassesEveryItemInOrderBetweenTwoThreads) {
  // Capacity 3 with 200000 items wraps the ring tens of thousands of times; each thread yields
  // when the ring is full or empty.
  SpscRing<uint32_t, 3> ring;
  constexpr uint32_t ITEMS = 200000;
  std::vector<uint32_t> got;
  got.reserve(ITEMS);
  std::thread consumer([&] {
    while (got.size() < ITEMS) {
      if (const uint32_t* item = ring.front()) {
        got.push_back(*item);
        ring.pop();
      } else {
        std::this_thread::yield();
      }
    }
  });
  for (uint32_t n = 0; n < ITEMS;) {
    if (uint32_t* slot = ring.claim()) {
      *slot = n++;
      ring.publish();
    } else {
      std::this_thread::yield();
    }
  }
  consumer.join();
  for (uint32_t n = 0; n < ITEMS; ++n) ASSERT_EQ(got[n], n);
}

TEST(SpscRing, FullAndEmptyAtTheEdgesAndRunsStopAtTheArraysEnd) {
  SpscRing<int, 5> ring;
  EXPECT_EQ(ring.front(), nullptr);
  EXPECT_TRUE(ring.front_run().empty());
  for (int n = 0; n < 5; ++n) {
    int* slot = ring.claim();
    ASSERT_NE(slot, nullptr) << n;
    *slot = n;
    ring.publish();
  }
  EXPECT_EQ(ring.claim(), nullptr);
  EXPECT_TRUE(ring.full());

  // Three freed, three more in: they wrap round to the array's start.
  ring.pop(3);
  for (int n = 5; n < 8; ++n) {
    *ring.claim() = n;
    ring.publish();
  }
  EXPECT_EQ(ring.size(), 5u);
  std::span<int> run = ring.front_run();
  // After 3 pops and 3 more items in a ring of 5, items 3 and 4 are in slots 3 and 4 and items 5
  // to 7 are in slots 0 to 2, so the first run stops at the array's end after two items.
  ASSERT_EQ(run.size(), 2u);
  EXPECT_EQ(run[0], 3);
  EXPECT_EQ(ring.index_of(&run[0]), 3u);
  ring.pop(2);
  run = ring.front_run();
  ASSERT_EQ(run.size(), 3u);
  // With those two popped the run starts at slot 0 and holds 5, 6 and 7.
  EXPECT_EQ(run[2], 7);

  ring.pop_all();
  EXPECT_EQ(ring.front(), nullptr);
  EXPECT_EQ(ring.size(), 0u);
}
