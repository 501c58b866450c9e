#include "engine/performance/device_callback.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "engine/audio/audio_state.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/audio/rate_control.h"
#include "engine/core/log.h"
#include "engine/core/log_ring.h"
#include "engine/core/stop.h"
#include "engine/performance/performance_state.h"

CALLBACK_DEVICE callback_device;

namespace {

// Denormal floats in the vocoder's decaying tails cost a hundred times a
// normal operation; flush them to zero on the callback thread.
void denormals_off() {
#if defined(__SSE__)
  _mm_setcsr(_mm_getcsr() | 0x8040);  // flush-to-zero and denormals-are-zero
#endif
}

// Returns the 8 kHz position the block reaches; the caller publishes it.
int32_t capture(const int16_t* input) {
  CALLBACK_DEVICE& d = callback_device;
  const int32_t pos = d.write_pos_8k.load(std::memory_order_relaxed);
  // 1024 samples give at most 171 at 8 kHz; a full buffer (2000 s) ends the take.
  if (pos + VOCODER_HOP / DECIMATION + 1 > RECORDING_SAMPLES) {
    performance.done_recording.store(true, std::memory_order_relaxed);
    return pos;
  }
  const int made = filtered_downsample(&audio.solo_downsampler, input, VOCODER_HOP, d.blocks,
                                       audio.recording.solo + pos);
  ++d.blocks;
  if (audio.solo_48k.file) io_push(&audio.solo_48k, input);
  return pos + made;
}

}  // namespace

void callback_device_reset(bool records) {
  CALLBACK_DEVICE& d = callback_device;
  d.records = records;
  d.output_samples = 0;
  d.callbacks = 0;
  d.write_pos_8k = 0;
  d.blocks = 0;
  d.max_level = 0;
  d.max_callback_ns = 0;
  d.fill = 0;
  for (int i = 0; i < VOCODER_HOP; ++i) d.in_block[i] = 0, d.out_left[i] = 0, d.out_right[i] = 0;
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
  CALLBACK_DEVICE& d = callback_device;
  const int32_t count = d.callbacks.load(std::memory_order_relaxed) + 1;
  d.callbacks.store(count, std::memory_order_relaxed);
  for (int i = 0; i < VOCODER_HOP; ++i) left[i] = right[i] = 0;
  if (performance.done_recording.load(std::memory_order_relaxed) ||
      performance.performance_interrupted.load(std::memory_order_relaxed)) {
    d.output_samples.fetch_add(VOCODER_HOP, std::memory_order_release);
    return;
  }
  int32_t captured_to = -1;
  try {
    // The first buffer's input is dropped: a driver fills it before it runs.
    if (d.records && count > 1) captured_to = capture(input);
    d.hop_left = left;
    d.hop_right = right;
    if (vocoder.source) playback_tick();  // nothing loaded: silence
  } catch (const Stop& stop) {
    std::snprintf(performance.callback_stop, sizeof performance.callback_stop, "%s", stop.what());
    interrupt_for_device(performance.callback_stop);
  }
  // Published after the tick: the decoder step that the new samples wake
  // then never steers the rate while this block's tick does, so a take does
  // not depend on how the two threads happen to interleave. Release: the
  // samples below the position are written.
  if (captured_to >= 0) d.write_pos_8k.store(captured_to, std::memory_order_release);
  const float level = output_level(left, right, VOCODER_HOP);
  if (level > d.max_level.load(std::memory_order_relaxed)) d.max_level.store(level, std::memory_order_relaxed);
  if (level >= LEVEL_LIMIT) {
    rt_log_line("audio level = %f", level);
    interrupt_for_device(LEVEL_TOO_HIGH);
  }
  // Release: the hop's effects (rate control, the 8 kHz copy) are visible to
  // whoever sees the new count with acquire.
  d.output_samples.fetch_add(VOCODER_HOP, std::memory_order_release);
}

void device_process(const int16_t* input, float* left, float* right, int n) {
  denormals_off();
  log_set_realtime_thread(true);  // every line of this thread goes through the ring
  CALLBACK_DEVICE& d = callback_device;
  for (int i = 0; i < n; ++i) {
    d.in_block[d.fill] = input ? input[i] : 0;
    left[i] = d.out_left[d.fill];
    right[i] = d.out_right[d.fill];
    if (++d.fill == VOCODER_HOP) {
      // steady_clock reads the vDSO: no system call, no lock.
      const auto began = std::chrono::steady_clock::now();
      performance_callback(d.in_block, d.out_left, d.out_right);
      const int64_t took = (std::chrono::steady_clock::now() - began).count();
      if (took > d.max_callback_ns.load(std::memory_order_relaxed))
        d.max_callback_ns.store(took, std::memory_order_relaxed);
      d.fill = 0;
    }
  }
}

namespace {

bool ring_half_full(const IO_BUFF& io) {
  if (!io.file) return false;
  const int fill = io.write_index.load(std::memory_order_acquire) - io.read_index.load(std::memory_order_acquire);
  return (fill + IO_BLOCKS) % IO_BLOCKS > IO_BLOCKS / 2;
}

}  // namespace

bool performance_caught_up() {
  if (performance.done_recording.load() || performance.performance_interrupted.load()) return false;
  if (ring_half_full(audio.solo_48k) || ring_half_full(audio.orchestra_48o)) return false;
  return !frame_ready(performance.current_frame.load());
}

namespace {

bool cb_frame_ready(void*, int frame) {
  const CALLBACK_DEVICE& d = callback_device;
  if (d.records) {
    const int32_t needed = frame == -1 ? 512 : (frame + 2) * FRAME_SAMPLES_8K;
    return d.write_pos_8k.load(std::memory_order_acquire) >= needed;
  }
  const double played = d.output_samples.load(std::memory_order_acquire) / double(DEVICE_RATE);
  return (frame + 1) * 0.032 < played;
}

void cb_write_channels(void*, const float* left, const float* right, int n) {
  CALLBACK_DEVICE& d = callback_device;
  if (n != VOCODER_HOP || !d.hop_left) return;
  for (int i = 0; i < n; ++i) d.hop_left[i] = left[i], d.hop_right[i] = right[i];
}

void cb_write_samples(void*, const int16_t* interleaved, int n) {
  CALLBACK_DEVICE& d = callback_device;
  if (n != VOCODER_HOP || !d.hop_left) return;
  for (int i = 0; i < n; ++i) {
    d.hop_left[i] = sample_to_float(interleaved[2 * i]);
    d.hop_right[i] = sample_to_float(interleaved[2 * i + 1]);
  }
}

// The hops are rendered in the callback; the playback thread only wakes to
// write ".48o" behind it.
void cb_wait_for_output_room(void*) { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

int cb_output_position(void*) {
  return static_cast<int>(callback_device.output_samples.load(std::memory_order_acquire) /
                          FRAME_SAMPLES_48K);
}

bool cb_output_ready(void*, int frame) {
  return int64_t{frame} * FRAME_SAMPLES_48K < callback_device.output_samples.load(std::memory_order_acquire);
}

}  // namespace

void fill_callback_operations(AUDIO_DEVICE* device) {
  device->frame_ready = cb_frame_ready;
  device->write_channels = cb_write_channels;
  device->write_samples = cb_write_samples;
  device->wait_for_output_room = cb_wait_for_output_room;
  device->output_position = cb_output_position;
  device->output_ready = cb_output_ready;
}
