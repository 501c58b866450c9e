#include "engine/performance/device_callback.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <sys/resource.h>
#include <time.h>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "engine/audio/audio_state.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/performance/performance_hop.h"
#include "engine/core/log.h"
#include "engine/core/log_ring.h"
#include "engine/core/stop.h"
#include "engine/performance/performance_state.h"


namespace {

// Flush-to-zero and denormals-are-zero: denormal floats in the vocoder's
// decaying tails cost a hundred times a normal operation.
constexpr unsigned DENORMALS_OFF = 0x8040;

// The calling thread is the callback's for one call, and itself again after.
class CallbackScope {
 public:
  CallbackScope() : was_realtime_(log_set_realtime_thread(true)) {
#if defined(__SSE__)
    csr_ = _mm_getcsr();
    _mm_setcsr(csr_ | DENORMALS_OFF);
#endif
  }
  ~CallbackScope() {
#if defined(__SSE__)
    _mm_setcsr(csr_);
#endif
    log_set_realtime_thread(was_realtime_);
  }

 private:
  bool was_realtime_;
  unsigned csr_ = 0;
};

// The calling thread's CPU time, to the nanosecond (getrusage's lags by
// up to a scheduler tick for a running thread).
int64_t thread_cpu_ns() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// CPU time, page faults (those that waited for the disk apart) and times
// the scheduler took the CPU away, so far on this thread.
struct THREAD_USAGE {
  int64_t cpu_ns = 0;
  long minor_faults = 0, major_faults = 0, preemptions = 0;
};

// System calls, but ones that neither wait nor allocate.
THREAD_USAGE thread_usage() {
  rusage r{};
  getrusage(RUSAGE_THREAD, &r);
  THREAD_USAGE u;
  u.cpu_ns = thread_cpu_ns();
  u.minor_faults = r.ru_minflt;
  u.major_faults = r.ru_majflt;
  u.preemptions = r.ru_nivcsw;
  return u;
}

// 1024 samples give at most 171 at 8 kHz.
constexpr int32_t BLOCK_8K = VOCODER_HOP / DECIMATION + 1;

// Returns the 8 kHz position the block reaches; the caller publishes it.
int32_t capture(const int16_t* input) {
  CALLBACK_DEVICE& d = performance.callback;
  const int32_t pos = performance.captured_8k.load(std::memory_order_relaxed);  // this thread stores it
  const int made = filtered_downsample(&audio.solo_downsampler, input, VOCODER_HOP, d.blocks,
                                       audio.recording.solo + pos);
  ++d.blocks;
  if (audio.solo_48k.file) io_push(&audio.solo_48k, input);
  return pos + made;
}

}  // namespace

void callback_device_reset(bool records) {
  CALLBACK_DEVICE& d = performance.callback;
  d.records = records;
  d.blocks = 0;
  d.max_level = 0;
  d.max_callback_ns = 0;
  d.max_callback_cpu_ns = 0;
  d.slowest_cpu_ns = 0;
  d.slowest_minor_faults = 0;
  d.slowest_major_faults = 0;
  d.slowest_preemptions = 0;
  for (int k = 0; k < HOP_PARTS; ++k) d.slowest_part_ns[k] = 0, d.part_ns[k] = 0;
  d.fill = 0;
  for (int i = 0; i < VOCODER_HOP; ++i) d.in_block[i] = 0, d.out_left[i] = 0, d.out_right[i] = 0;
  performance.output_samples = 0;
  performance.callbacks = 0;
  performance.captured_8k = 0;
}

void measure_callback_usage(bool on) { performance.callback.usage_measured.store(on, std::memory_order_relaxed); }

bool capture_full() {
  return performance.captured_8k.load(std::memory_order_relaxed) + BLOCK_8K > RECORDING_SAMPLES;
}

float output_level(const float* left, const float* right, int n) {
  int64_t sum = 0;
  int prev_l = float_to_sample(left[0]);
  int prev_r = float_to_sample(right[0]);
  for (int i = 1; i < n; ++i) {
    const int l = float_to_sample(left[i]);
    const int r = float_to_sample(right[i]);
    sum += std::abs(l - prev_l) + std::abs(r - prev_r);
    prev_l = l;
    prev_r = r;
  }
  return static_cast<float>(sum / (2 * n)) / 32768.0f;
}

void performance_callback(const int16_t* input, float* left, float* right) {
  CALLBACK_DEVICE& d = performance.callback;
  PERFORMANCE& p = performance;
  const int32_t count = p.callbacks.load(std::memory_order_relaxed) + 1;
  p.callbacks.store(count, std::memory_order_relaxed);
  for (int i = 0; i < VOCODER_HOP; ++i) left[i] = right[i] = 0;
  // A full recording buffer ends the take here at once; the recording
  // thread notices it and ends the performance.
  if (p.done_recording.load(std::memory_order_relaxed) ||
      p.performance_interrupted.load(std::memory_order_relaxed) || (d.records && capture_full())) {
    p.output_samples.fetch_add(VOCODER_HOP, std::memory_order_release);
    return;
  }
  int32_t captured_to = -1;
  try {
    // The first buffer's input is dropped: a driver fills it before it runs.
    if (d.records && count > 1) captured_to = capture(input);
    if (vocoder.source) performance_hop(left, right);  // nothing loaded: silence
  } catch (const Stop& stop) {
    std::snprintf(p.callback_stop, sizeof p.callback_stop, "%s", stop.what());
    interrupt_for_device(p.callback_stop);
  }
  // Published after the hop: the decoder step that the new samples wake
  // then never steers the rate while this block's tick does, so a take does
  // not depend on how the two threads happen to interleave. Release: the
  // samples below the position are written.
  if (captured_to >= 0) p.captured_8k.store(captured_to, std::memory_order_release);
  const float level = output_level(left, right, VOCODER_HOP);
  if (level > d.max_level.load(std::memory_order_relaxed)) d.max_level.store(level, std::memory_order_relaxed);
  if (level >= LEVEL_LIMIT) {
    rt_log_line("audio level = %f", level);
    interrupt_for_device(LEVEL_TOO_HIGH);
  }
  // Release: the hop's effects (the played notes, the 8 kHz copy) are
  // visible to whoever sees the new count with acquire.
  p.output_samples.fetch_add(VOCODER_HOP, std::memory_order_release);
}

void device_process(const int16_t* input, float* left, float* right, int n) {
  const CallbackScope scope;
  CALLBACK_DEVICE& d = performance.callback;
  for (int i = 0; i < n; ++i) {
    d.in_block[d.fill] = input ? input[i] : 0;
    left[i] = d.out_left[d.fill];
    right[i] = d.out_right[d.fill];
    if (++d.fill == VOCODER_HOP) {
      // steady_clock reads the vDSO: no system call, no lock.
      const auto began = std::chrono::steady_clock::now();
      for (int k = 0; k < HOP_PARTS; ++k) d.part_ns[k] = 0;
      const bool usage = d.usage_measured.load(std::memory_order_relaxed);
      const THREAD_USAGE before = usage ? thread_usage() : THREAD_USAGE{};
      performance_callback(d.in_block, d.out_left, d.out_right);
      const THREAD_USAGE after = usage ? thread_usage() : THREAD_USAGE{};
      const int64_t cpu = after.cpu_ns - before.cpu_ns;
      const int64_t took = (std::chrono::steady_clock::now() - began).count();
      if (took > d.max_callback_ns.load(std::memory_order_relaxed)) {
        d.max_callback_ns.store(took, std::memory_order_relaxed);
        d.slowest_cpu_ns.store(cpu, std::memory_order_relaxed);
        d.slowest_minor_faults.store(static_cast<int32_t>(after.minor_faults - before.minor_faults),
                                     std::memory_order_relaxed);
        d.slowest_major_faults.store(static_cast<int32_t>(after.major_faults - before.major_faults),
                                     std::memory_order_relaxed);
        d.slowest_preemptions.store(static_cast<int32_t>(after.preemptions - before.preemptions),
                                    std::memory_order_relaxed);
        for (int k = 0; k < HOP_PARTS; ++k) d.slowest_part_ns[k].store(d.part_ns[k], std::memory_order_relaxed);
      }
      if (cpu > d.max_callback_cpu_ns.load(std::memory_order_relaxed))
        d.max_callback_cpu_ns.store(cpu, std::memory_order_relaxed);
      d.fill = 0;
    }
  }
}

namespace {

bool ring_half_full(const IO_BUFF& io) {
  if (!io.file) return false;
  return io.ring.size() > IO_BLOCKS / 2;
}

}  // namespace

bool performance_caught_up() {
  if (performance.done_recording.load() || performance.performance_interrupted.load()) return false;
  if (ring_half_full(audio.solo_48k) || ring_half_full(audio.orchestra_48o)) return false;
  return !frame_ready(performance.current_frame.load());
}

namespace {

bool cb_frame_ready(void*, int frame) {
  if (performance.callback.records) {
    const int32_t needed = frame == -1 ? 512 : (frame + 2) * FRAME_SAMPLES;
    return performance.captured_8k.load(std::memory_order_acquire) >= needed;
  }
  const double played = performance.output_samples.load(std::memory_order_acquire) / double(DEVICE_RATE);
  return frames_to_secs(frame + 1) < played;
}

// The hops are rendered in the callback; the io thread only wakes to write
// the take's audio behind it.
void cb_wait_for_output_room(void*) { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

int cb_output_position(void*) {
  return static_cast<int>(performance.output_samples.load(std::memory_order_acquire) / FRAME_SAMPLES_48K);
}

bool cb_output_ready(void*, int frame) {
  return int64_t{frame} * FRAME_SAMPLES_48K < performance.output_samples.load(std::memory_order_acquire);
}

}  // namespace

void fill_callback_operations(AUDIO_DEVICE* device) {
  device->frame_ready = cb_frame_ready;
  device->wait_for_output_room = cb_wait_for_output_room;
  device->output_position = cb_output_position;
  device->output_ready = cb_output_ready;
}
