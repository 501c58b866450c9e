#include "engine/performance/performance_threads.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/audio/audio_state.h"
#include "engine/audio/rate_control.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/listening/follower.h"
#include "engine/listening/signals.h"
#include "engine/performance/audio_device.h"
#include "engine/performance/device_callback.h"
#include "engine/performance/performance_prediction.h"
#include "engine/performance/performance_state.h"

namespace {

bool running() {
  return !performance.done_recording.load(std::memory_order_relaxed) &&
         !performance.performance_interrupted.load(std::memory_order_acquire);
}

// One decoder step on the next frame; the solo notes it hears go to
// prediction, and through it to the playback rate.
void follower_step(bool live, int* heard_entered) {
  if (live) {
    // The soloist captured so far; the callback publishes the position with
    // release after writing the samples below it (and the orchestra's copy).
    const int32_t written = performance.captured_8k.load(std::memory_order_acquire);
    set_listening_signals(audio.recording.solo, audio.recording.orchestra, written);
  }
  // What the orchestra has played. Acquire: the played times of the notes
  // before it, which the follower reads.
  dp_step(performance.cur_accomp.load(std::memory_order_acquire));
  // Release: the notes before it are decided (heard, onset) and stay so for
  // the rest of the performance; a display loads it with acquire. Published
  // before the onsets go to prediction, so that a note waiting for one of
  // them is no longer held when the target they bring arrives.
  performance.cur_note.store(follower.awaited, std::memory_order_release);
  for (; *heard_entered < follower.num_heard; ++*heard_entered)
    observe_solo(follower.heard_note[*heard_entered], follower.heard_secs[*heard_entered]);
  if (follower.stop) performance.done_recording = true;
}

void one_frame(bool follow, bool live, int* heard_entered) {
  const int frame = performance.current_frame.load(std::memory_order_relaxed) + 1;
  // The latency is taken off the onsets from the first frame: a soloist who
  // begins the range plays within it, and an entry placed a latency late
  // sets the orchestra's first predictions late.
  if (live && (frame == 0 || frame % 100 == 20)) set_follower_input_latency(refresh_offset());
  const auto began = std::chrono::steady_clock::now();
  if (follow) follower_step(live, heard_entered);
  const int64_t took = (std::chrono::steady_clock::now() - began).count();
  if (took > performance.max_frame_ns.load(std::memory_order_relaxed))
    performance.max_frame_ns.store(took, std::memory_order_relaxed);
  // A microphone plays on; a soloist from a file is over when it ends.
  if (input_ended()) performance.done_recording = true;
  // The synthetic soloist is an earlier take: over at its last frame.
  if (!live && audio.recording.frames > 0 && frame + 1 >= audio.recording.frames)
    performance.done_recording = true;
  // Last: a simulated device waits for this frame's work, the end included.
  performance.current_frame.store(frame, std::memory_order_release);
}

}  // namespace

void record_thread(bool follow) {
  log_line("beginning record thread at %f", now());
  const bool live = rate_control.mode == LIVE_MODE;
  int heard_entered = 0;  // of follower.heard_note
  try {
    while (running()) {
      if (frame_ready(performance.current_frame.load(std::memory_order_relaxed)))
        one_frame(follow, live, &heard_entered);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (live && capture_full()) performance.done_recording = true;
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
  // Release: nothing more is pushed; the io thread writes the rest and closes.
  performance.devices_stopped.store(true, std::memory_order_release);
}
