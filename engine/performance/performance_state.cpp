/*
 * The performance record is defined and reset here, and a performance's ending and prediction's
 * targets pass through it. An ending is claimed once by compare-and-swap from NOT_INTERRUPTED, so
 * the first ending wins. Targets cross from prediction to the rendering thread through a
 * one-producer, one-consumer ring. performance_reset writes shared fields directly, so it runs
 * only while no performance thread does.
 */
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
  p.targets.ring.reset();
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
  // Clearing the first byte leaves each stop message an empty string.
  p.callback_stop[0] = p.recording_stop[0] = p.io_stop[0] = '\0';
  callback_device_reset(false);
}

void interrupt_for_device(const char* status) {
  // A cheap relaxed check; once ended, the status text is left as it is.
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
  // Relaxed is enough here: a user's stop publishes no text, and an earlier ending keeps its code.
  performance.performance_interrupted.compare_exchange_strong(expected, STOPPED_BY_USER,
                                                              std::memory_order_relaxed);
}

void post_target(const NEW_TARGET& target) {
  TARGET_RING& targets = performance.targets;
  NEW_TARGET* slot = targets.ring.claim();
  // With all TARGET_SLOTS (32) unread, the new target is dropped rather than waited on, and lost
  // counts it.
  if (!slot) {
    targets.lost.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  *slot = target;
  // Published only after the copy, so the consumer never reads a half-written slot.
  targets.ring.publish();
}

bool take_target(NEW_TARGET* target) {
  SpscRing<NEW_TARGET, TARGET_SLOTS>& ring = performance.targets.ring;
  const NEW_TARGET* slot = ring.front();
  if (!slot) return false;
  *target = *slot;
  // Copied out before the pop, so the producer cannot reuse the slot while it is read.
  ring.pop();
  return true;
}
