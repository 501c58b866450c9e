// A thread that asks for real-time scheduling gets it, or hears plainly why
// not; either way what the log says is what the thread runs at.
#include <gtest/gtest.h>

#include <sched.h>

#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/realtime.h"

TEST(Realtime, TheLogSaysWhatTheThreadRunsAt) {
  log_capture_begin();
  bool granted = false;
  int policy = -1;
  std::thread t([&] {
    granted = request_realtime("test", IO_PRIORITY);
    policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
  });
  t.join();
  const std::string log = log_capture_text();
  log_capture_end();
  if (granted) {
    EXPECT_EQ(policy, SCHED_FIFO);
    EXPECT_NE(log.find("real-time scheduling for the test thread: priority 2"), std::string::npos) << log;
  } else {
    EXPECT_EQ(policy, SCHED_OTHER);
    EXPECT_NE(log.find("real-time scheduling for the test thread refused"), std::string::npos) << log;
    EXPECT_NE(log.find("it runs at normal priority"), std::string::npos) << log;
  }
}
