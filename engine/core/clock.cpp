#include "engine/core/clock.h"

#include <atomic>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Written by the thread that starts a performance before the performance
// threads exist (and by the callback back-end before its first buffer does
// work); only read afterwards.
struct CLOCK_STATE {
  std::atomic<int64_t> start_mark_ns{0};
  std::atomic<int32_t> offset_samples48k{0};
};

CLOCK_STATE clock_state;

int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

}  // namespace

void start_clock() { clock_state.start_mark_ns.store(steady_ns(), std::memory_order_release); }

float now() {
  return static_cast<float>((steady_ns() - clock_state.start_mark_ns.load(std::memory_order_acquire)) * 1e-9);
}

void set_io_offset(int32_t samples48k) {
  clock_state.offset_samples48k.store(samples48k, std::memory_order_relaxed);
}

int32_t io_offset() { return clock_state.offset_samples48k.load(std::memory_order_relaxed); }

double onset_to_output_time(double sample8k, bool live) {
  if (!live) return sample8k / 8000.0;
  return (sample8k - io_offset() * 8000.0 / 48000.0) / 8000.0;
}
