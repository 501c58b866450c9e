#include "engine/performance/performance_state.h"

PERFORMANCE performance;

void performance_reset() {
  PERFORMANCE& p = performance;
  p.done_recording = false;
  p.performance_interrupted = NOT_INTERRUPTED;
  p.status_text = "";
  p.playback_running = false;
  p.devices_stopped = false;
  p.cur_accomp = 0;
  p.cur_note = 0;
  p.targets.posted = 0;
  p.targets.taken = 0;
  p.targets.lost = 0;
  p.current_frame = -1;
  p.output_samples = 0;
  p.callbacks = 0;
  p.captured_8k = 0;
  p.max_frame_ns = 0;
  p.onset_to_rate_count = 0;
  p.take_frames = 0;
  p.background_running = false;
  p.background_result = 0;
  p.callback_stop[0] = p.recording_stop[0] = p.io_stop[0] = '\0';
}

void interrupt_for_device(const char* status) {
  if (performance.performance_interrupted.load(std::memory_order_relaxed) != NOT_INTERRUPTED) return;
  // The first text claimed stays: whoever sees code 2 (acquire) finds it.
  const char* none = "";
  performance.status_text.compare_exchange_strong(none, status, std::memory_order_relaxed);
  int expected = NOT_INTERRUPTED;
  performance.performance_interrupted.compare_exchange_strong(expected, DEVICE_PROBLEM,
                                                              std::memory_order_release);
}

void stop_performance() {
  int expected = NOT_INTERRUPTED;
  performance.performance_interrupted.compare_exchange_strong(expected, STOPPED_BY_USER,
                                                              std::memory_order_relaxed);
}

void post_target(const NEW_TARGET& target) {
  TARGET_RING& ring = performance.targets;
  const uint32_t posted = ring.posted.load(std::memory_order_relaxed);  // only the producer stores it
  // Acquire: the renderer has finished reading the slot it handed back.
  if (posted - ring.taken.load(std::memory_order_acquire) >= TARGET_SLOTS) {
    ring.lost.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  ring.slot[posted % TARGET_SLOTS] = target;
  // Release: the slot is written before it counts.
  ring.posted.store(posted + 1, std::memory_order_release);
}

bool take_target(NEW_TARGET* target) {
  TARGET_RING& ring = performance.targets;
  const uint32_t taken = ring.taken.load(std::memory_order_relaxed);  // only the consumer stores it
  // Acquire: pairs with the producer's release.
  if (taken == ring.posted.load(std::memory_order_acquire)) return false;
  *target = ring.slot[taken % TARGET_SLOTS];
  // Release: the producer may reuse the slot once it has been read.
  ring.taken.store(taken + 1, std::memory_order_release);
  return true;
}
