/*
 * Tests the clock's start near zero, its input and output time bases, and the I/O offset taken off
 * onsets only when live.
 */
#include <gtest/gtest.h>

#include "engine/performance/clock.h"

TEST(Clock, StartsAtZero) {
  start_clock();
  EXPECT_GE(now(), 0.0f);
  EXPECT_LT(now(), 0.001f);
}

TEST(Clock, TimeBases) {
  EXPECT_DOUBLE_EQ(input_seconds(1), 0.032);
  EXPECT_DOUBLE_EQ(input_seconds(3125), 100.0);
  EXPECT_DOUBLE_EQ(output_seconds(375), 8.0);
}

TEST(Clock, OnsetsMoveOntoTheOutputTimeLineOnlyWhenLive) {
  set_io_offset(0);
  EXPECT_DOUBLE_EQ(onset_to_output_time(8000, true), 1.0);  // before the first refresh
  set_io_offset(2048);  // two callback buffers of 1024
  // 2048 samples at 48 kHz is 42.7 ms, so 1.0 s becomes about 0.957.
  EXPECT_NEAR(onset_to_output_time(8000, true), 1.0 - 2048.0 / 48000.0, 1e-12);
  EXPECT_NEAR(onset_to_output_time(8000, true), 0.957, 0.0005);
  EXPECT_DOUBLE_EQ(onset_to_output_time(8000, false), 1.0);
  set_io_offset(0);
}
