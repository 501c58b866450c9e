#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/clock.h"

// Bracketed by the steady clock read before the restart and after the
// readings, so the check holds however the test is scheduled; the clock has
// run a while before, so a restart that kept counting would show.
TEST(Clock, CountsFromTheLatestStart) {
  using Steady = std::chrono::steady_clock;
  start_clock();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const Steady::time_point before = Steady::now();
  start_clock();
  const float first = now();
  const float second = now();
  const double bracket = std::chrono::duration<double>(Steady::now() - before).count();
  EXPECT_GE(first, 0.0f);
  EXPECT_GE(second, first);
  EXPECT_LE(second, bracket + 1e-6);
}

TEST(Clock, TimeBases) {
  EXPECT_DOUBLE_EQ(frames_to_secs(1), 0.032);
  EXPECT_DOUBLE_EQ(frames_to_secs(3125), 100.0);
  EXPECT_DOUBLE_EQ(output_seconds(375), 8.0);
}

TEST(Clock, OnsetsMoveOntoTheOutputTimeLineOnlyWhenLive) {
  set_io_offset(0);
  EXPECT_DOUBLE_EQ(onset_to_output_time(8000, true), 1.0);  // before the first refresh
  set_io_offset(2048);  // two callback buffers of 1024
  EXPECT_NEAR(onset_to_output_time(8000, true), 1.0 - 2048.0 / 48000.0, 1e-12);
  EXPECT_NEAR(onset_to_output_time(8000, true), 0.957, 0.0005);
  EXPECT_DOUBLE_EQ(onset_to_output_time(8000, false), 1.0);
  set_io_offset(0);
}
