#include "engine/performance/vocoder_test.h"

#include <chrono>
#include <thread>

#include "engine/audio/hop_routing.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/audio/rate_control.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/log_ring.h"
#include "engine/core/settings.h"
#include "engine/core/stop.h"
#include "engine/performance/performance_state.h"
#include "engine/performance/performance_io.h"
#include "engine/score/score_model.h"

namespace {

// Nothing is followed: the analysis frames only pass as the device plays
// them, which is what a simulated device waits for before each buffer.
void clock_loop() {
  while (!performance.done_recording.load() && !performance.performance_interrupted.load()) {
    const int frame = performance.current_frame.load(std::memory_order_relaxed);
    if (frame_ready(frame))
      performance.current_frame.store(frame + 1, std::memory_order_release);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  performance.done_recording = true;
  stop_output();
  log_line("ended playing");
  stop_sampling();
  // Release: nothing more is pushed; the io thread drains the log and ends.
  performance.devices_stopped.store(true, std::memory_order_release);
}

}  // namespace

bool begin_vocoder_test(const AUDIO_DEVICE* device, float rate) {
  bool expected = false;
  if (!performance.live_lock.compare_exchange_strong(expected, true)) {
    log_line("live is locked");
    return false;
  }
  try {
    performance_reset();
    set_io_offset(0);
    rt_log_reset();
    use_audio_device(device);
    if (score.num_accomp > 0 && open_output(DEVICE_RATE)) {
      vocoder_reset();
      set_accomp_range(RAT{0, 1}, score.accomp[score.num_accomp - 1].wholerat);
      performance.cur_note = 0;
      performance.cur_accomp = rate_control.first_accomp;
      // The callback routes each hop itself, into its own buffers.
      vocoder_set_sink(HOP_SINK{});
      set_performance_mix(settings.mix[0]);
      start_playback(PHASE_VOCODER_MODE, 0);
      vocoder.rate = rate;
      // The device first: the io thread watches a stream once it exists,
      // and one still starting would look lost to it.
      if (begin_sampling()) {
        performance.playback_running = true;
        performance.playback_thread = std::thread(io_thread);
        performance.recording_thread = std::thread(clock_loop);
        performance.vocoder_test_running = true;
        return true;
      }
    }
  } catch (const Stop&) {
    // logged; the device is released below
  }
  stop_output();
  log_line("Couldn't access audio device.");
  performance.live_lock = false;
  return false;
}

void set_vocoder_test_rate(float rate) {
  if (performance.vocoder_test_running) vocoder.rate.store(rate, std::memory_order_relaxed);
}

bool vocoder_test_running() { return performance.vocoder_test_running; }

void end_vocoder_test() {
  if (!performance.vocoder_test_running) return;
  performance.performance_interrupted = STOPPED_BY_USER;
  if (performance.recording_thread.joinable()) performance.recording_thread.join();
  if (performance.playback_thread.joinable()) performance.playback_thread.join();
  rt_log_drain();
  performance.vocoder_test_running = false;
  performance.live_lock = false;
}
