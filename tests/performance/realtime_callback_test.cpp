// The audio callback never waits: a hop with its capture, the tick with the
// accompaniment notes it hears played entered into prediction (the callback
// enters them itself when the queue is idle, and only appends when the
// recording thread is entering), and the rate set by the new targets take no
// lock and allocate nothing.
// Its own program: it replaces the lock and allocation functions to count
// calls.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/resource.h>

#include <atomic>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/audio_state.h"
#include "engine/audio/hop_routing.h"
#include "engine/audio/rate_control.h"
#include "engine/core/log.h"
#include "engine/core/log_ring.h"
#include "engine/performance/device_callback.h"
#include "engine/performance/performance_prediction.h"
#include "engine/performance/performance_state.h"
#include "engine/prediction/propagation.h"
#include "engine/score/writable_score.h"
#include "tests/audio/vocoder_fixture.h"
#include "tests/prediction/network_helpers.h"
#include "tests/support/count_locks.h"
#include "tests/support/count_malloc.h"

// The system calls that read a thread's usage, counted on a watching thread.
namespace usage_watch {
thread_local bool watching = false;
std::atomic<long> reads{0};
}  // namespace usage_watch

extern "C" int getrusage(int who, struct rusage* usage) {
  static auto next = reinterpret_cast<int (*)(int, struct rusage*)>(dlsym(RTLD_NEXT, "getrusage"));
  if (usage_watch::watching) usage_watch::reads.fetch_add(1);
  return next(who, usage);
}

extern "C" int clock_gettime(clockid_t clock, struct timespec* time) {
  static auto next = reinterpret_cast<int (*)(clockid_t, struct timespec*)>(dlsym(RTLD_NEXT, "clock_gettime"));
  if (usage_watch::watching && clock == CLOCK_THREAD_CPUTIME_ID) usage_watch::reads.fetch_add(1);
  return next(clock, time);
}

namespace {

// Counts on this thread what the callbacks in `run` do.
struct Watch {
  long locks = 0;
  long allocations = 0;
  template <class F>
  void run(F&& f) {
    const long locks_before = lock_watch::locks.load();
    const long allocations_before = heap_watch::allocations.load();
    lock_watch::watching = true;
    heap_watch::counting = true;
    f();
    heap_watch::counting = false;
    lock_watch::watching = false;
    locks += lock_watch::locks.load() - locks_before;
    allocations += heap_watch::allocations.load() - allocations_before;
  }
};

TEST(RealtimeCallback, AHopAndATickWithObservationsTakeNoLockAndAllocateNothing) {
  if (!TEMBROOK_COUNT_ALLOCATIONS) GTEST_SKIP() << "the sanitizers intercept these functions themselves";
  TempDir dir;
  // Solo and accompaniment in eighths over four measures (2 s per whole note).
  std::vector<std::string> solo, accomp;
  for (int i = 0; i < 32; ++i) solo.push_back(std::to_string(i) + "/8");
  for (int i = 0; i < 32; i += 2) accomp.push_back(std::to_string(i) + "/8");
  load_small_piece(dir, {solo, accomp});
  for (int a = 0; a < writable_score.num_accomp; ++a) writable_score.accomp[a].orchestra_time = 1.0f + 2.0f * writable_score.accomp[a].time;

  // A live take's callback: capture into the recording and ".48k", the
  // orchestra through the mixer to the device and into ".48o".
  const TestRecording orchestra = sine_recording(440, 0.1, 40);
  vocoder_init();
  vocoder_reset();
  vocoder_set_source(&orchestra.source);
  vocoder_set_sink(HOP_SINK{});
  hop_routing.mix = MIX_MODE{};
  audio_reset();
  ASSERT_TRUE(io_open(&audio.solo_48k, dir.file("take.48k"), 2 * VOCODER_HOP));
  ASSERT_TRUE(io_open(&audio.orchestra_48o, dir.file("take.48o"), 2 * VOCODER_HOP));
  performance_reset();
  callback_device_reset(true);
  rate_control_reset();
  set_accomp_range(rat_make(0, 1), rat_make(4, 1));
  performance.cur_accomp = rate_control.first_accomp;
  performance.cur_note = 1;  // the soloist has begun
  start_playback(LIVE_MODE, 0);
  vocoder.rate = 1.5f;
  rt_log_reset();
  log_capture_begin();

  std::vector<int16_t> mic(VOCODER_HOP, 1000);
  std::vector<float> left(VOCODER_HOP), right(VOCODER_HOP);
  auto callbacks = [&](int n) {
    for (int i = 0; i < n; ++i) device_process(mic.data(), left.data(), right.data(), VOCODER_HOP);
  };
  callbacks(2);  // the first buffers: whatever a first call sets up

  Watch watch;
  // The queue idle: the callback enters each played note and recalculates.
  watch.run([&] { callbacks(60); });
  const int entered_by_callback = performance.cur_accomp.load();
  // What the callback logged waits in the ring.
  EXPECT_EQ(std::string(log_capture_text()).find("recalc:"), std::string::npos);
  EXPECT_GE(entered_by_callback, 2);

  // The recording thread is entering a solo onset: the callback appends.
  ASSERT_TRUE(add_belief_queue(HEARD_SOLO, belief_network.solo_node[20].obs, 6.0f));
  watch.run([&] { callbacks(40); });
  EXPECT_GE(belief_queue.collisions.load(), 1);
  enter_pending_observations();
  EXPECT_GT(performance.cur_accomp.load(), entered_by_callback);
  // The next hops steer by the targets the recording thread posted.
  watch.run([&] { callbacks(2); });

  EXPECT_EQ(watch.locks, 0);
  EXPECT_EQ(watch.allocations, 0);
  rt_log_drain();
  const std::string logged = log_capture_text();
  EXPECT_NE(logged.find("recalc:"), std::string::npos);
  EXPECT_NE(logged.find("a collsion avoided"), std::string::npos);
  EXPECT_NE(logged.find("t_real = "), std::string::npos);  // set rate, on the callback
  log_capture_end();
  vocoder_set_source(nullptr);
  audio_reset();
}

// The callback reads its thread's CPU time and faults only for a run that
// asks for them: four system calls a block otherwise spent on every take.
TEST(RealtimeCallback, ReadsItsThreadsUsageOnlyWhenAsked) {
  if (!TEMBROOK_COUNT_ALLOCATIONS) GTEST_SKIP() << "the sanitizers intercept these functions themselves";
  vocoder_set_source(nullptr);  // silence: the block's own work is not the point
  performance_reset();
  callback_device_reset(false);
  std::vector<float> left(VOCODER_HOP), right(VOCODER_HOP);
  auto blocks = [&](int n) {
    const long before = usage_watch::reads.load();
    usage_watch::watching = true;
    for (int i = 0; i < n; ++i) device_process(nullptr, left.data(), right.data(), VOCODER_HOP);
    usage_watch::watching = false;
    return usage_watch::reads.load() - before;
  };
  EXPECT_EQ(blocks(10), 0);
  EXPECT_EQ(performance.callback.max_callback_cpu_ns.load(), 0);
  EXPECT_GT(performance.callback.max_callback_ns.load(), 0);  // the wall clock is still read

  measure_callback_usage(true);
  callback_device_reset(false);  // the choice outlives a reset
  EXPECT_EQ(blocks(10), 10 * 4);
  measure_callback_usage(false);
  EXPECT_EQ(blocks(10), 0);
}

// The counter itself sees a lock taken on a watched thread.
TEST(RealtimeCallback, TheCounterSeesLocks) {
  if (!TEMBROOK_COUNT_ALLOCATIONS) GTEST_SKIP() << "the sanitizers intercept these functions themselves";
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_rwlock_t rwlock = PTHREAD_RWLOCK_INITIALIZER;
  std::mutex standard;
  Watch watch;
  watch.run([&] {
    pthread_mutex_lock(&mutex);
    pthread_mutex_unlock(&mutex);
    pthread_rwlock_rdlock(&rwlock);
    pthread_rwlock_unlock(&rwlock);
    std::lock_guard<std::mutex> hold(standard);
  });
  EXPECT_EQ(watch.locks, 3);
}

}  // namespace
