// A thread that asks for real-time scheduling, or is asked for by another
// (the audio API's callback thread), gets it or the log says plainly why
// not; either way what the log says is what the thread runs at.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/realtime.h"

namespace {

int policy_of_this_thread() { return sched_getscheduler(0) & ~SCHED_RESET_ON_FORK; }

}  // namespace

TEST(Realtime, TheLogSaysWhatTheThreadRunsAt) {
  for (const bool by_another : {false, true}) {
    SCOPED_TRACE(by_another ? "asked by another thread" : "asked by the thread itself");
    log_capture_begin();
    bool granted = false;
    int policy = -1;
    std::atomic<long> tid{0};
    std::atomic<bool> asked{false};
    std::thread t([&] {
      if (!by_another) {
        granted = request_realtime("test", IO_PRIORITY);
      } else {
        tid = static_cast<long>(syscall(SYS_gettid));
        while (!asked) std::this_thread::yield();
      }
      policy = policy_of_this_thread();
    });
    if (by_another) {
      while (tid == 0) std::this_thread::yield();
      granted = request_realtime_for(tid, "test", IO_PRIORITY);
      asked = true;
    }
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
}

// JACK's process thread already runs at its server's priority: asking again
// must not lower it below the server's other clients.
TEST(Realtime, AThreadAlreadyRealTimeKeepsItsPriority) {
  log_capture_begin();
  bool set = false;
  int priority = -1;
  std::thread t([&] {
    sched_param p{};
    p.sched_priority = 7;
    set = sched_setscheduler(0, SCHED_FIFO, &p) == 0;
    if (set) request_realtime("test", IO_PRIORITY);
    sched_getparam(0, &p);
    priority = p.sched_priority;
  });
  t.join();
  const std::string log = log_capture_text();
  log_capture_end();
  if (!set) GTEST_SKIP() << "this machine grants no real-time priority to set up the case";
  EXPECT_EQ(priority, 7);
  EXPECT_NE(log.find("real-time scheduling for the test thread: it already runs at priority 7"), std::string::npos)
      << log;
}
