#include "engine/performance/performance_threads.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/audio/audio_state.h"
#include "engine/audio/hop_routing.h"
#include "engine/audio/rate_control.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/log_ring.h"
#include "engine/core/stop.h"
#include "engine/performance/audio_device.h"
#include "engine/listening/follower.h"
#include "engine/listening/signals.h"
#include "engine/performance/device_callback.h"
#include "engine/performance/performance_state.h"

namespace {

bool running() {
  return !performance.done_recording.load(std::memory_order_relaxed) &&
         !performance.performance_interrupted.load(std::memory_order_acquire);
}

// One decoder step on the next frame; its detections reach prediction and,
// through it, the playback rate.
void follower_step(bool live) {
  if (live) {
    // The soloist captured so far; the callback publishes the position with
    // release after writing the samples below it (and the orchestra's copy).
    const int32_t written = callback_device.write_pos_8k.load(std::memory_order_acquire);
    set_listening_signals(audio.recording.solo, audio.recording.orchestra, written);
  }
  dp_step();
  rate_control.cur_note.store(follower.awaited, std::memory_order_relaxed);
  if (follower.stop) performance.done_recording = true;
}

void one_frame(bool follow, bool live) {
  const int frame = performance.current_frame.load(std::memory_order_relaxed) + 1;
  const auto began = std::chrono::steady_clock::now();
  if (follow) follower_step(live);
  const int64_t took = (std::chrono::steady_clock::now() - began).count();
  if (took > performance.max_frame_ns.load(std::memory_order_relaxed))
    performance.max_frame_ns.store(took, std::memory_order_relaxed);
  if (live && frame % 100 == 20) follower.input_latency_48k = refresh_offset();
  // A microphone plays on; a soloist from a file is over when it ends.
  if (input_ended()) performance.done_recording = true;
  // The synthetic soloist is an earlier take: over at its last frame.
  if (!live && audio.recording.frames > 0 && frame + 1 >= audio.recording.frames)
    performance.done_recording = true;
  // Last: a simulated device waits for this frame's work, the end included.
  performance.current_frame.store(frame, std::memory_order_release);
  if (audio.solo_48k.file && !io_flush(&audio.solo_48k)) interrupt_for_device(IO_DISK_STATUS);
}

}  // namespace

void record_thread(bool follow) {
  log_line("beginning record thread at %f", now());
  const bool live = rate_control.mode == LIVE_MODE;
  try {
    while (running()) {
      if (frame_ready(performance.current_frame.load(std::memory_order_relaxed)))
        one_frame(follow, live);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  } catch (const Stop& stop) {
    std::snprintf(performance.recording_stop, sizeof performance.recording_stop, "%s", stop.what());
    interrupt_for_device(performance.recording_stop);
  }
  performance.done_recording = true;
  stop_output();
  log_line("ended playing");
  stop_sampling();
  log_line("ended sampling");
  performance.take_frames = performance.current_frame.load() + 1;
  // Both producers (the callback) have stopped: the rings can be closed.
  if (audio.solo_48k.file && !io_close(&audio.solo_48k)) interrupt_for_device(IO_DISK_STATUS);
  if (audio.orchestra_48o.file && !io_close(&audio.orchestra_48o)) interrupt_for_device(IO_DISK_STATUS);
  if (hop_routing.solo_48k.file) solo_readahead_close(&hop_routing.solo_48k);
}

void play_thread() {
  log_line("beginning play thread at %f", now());
  while (true) {
    wait_for_output_room();
    rt_log_drain();
    if (!running()) break;
    if (hop_routing.solo_48k.file) solo_readahead_refill(&hop_routing.solo_48k);
    if (audio.orchestra_48o.file && !io_flush(&audio.orchestra_48o)) interrupt_for_device(IO_DISK_STATUS);
  }
  rt_log_drain();
  log_line("play threadd finished done_recording = %d performance_interrupted = %d",
           performance.done_recording.load() ? 1 : 0, performance.performance_interrupted.load());
  performance.playback_running = false;
}
