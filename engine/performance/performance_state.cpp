#include "engine/performance/performance_state.h"

PERFORMANCE performance;

void performance_reset() {
  performance.done_recording = false;
  performance.performance_interrupted = NOT_INTERRUPTED;
  performance.status_text = "";
  performance.playback_running = false;
  performance.current_frame = -1;
  performance.take_frames = 0;
  performance.max_frame_ns = 0;
  performance.background_running = false;
  performance.background_result = 0;
}

void interrupt_for_device(const char* status) {
  if (performance.performance_interrupted.load(std::memory_order_relaxed) != NOT_INTERRUPTED) return;
  int expected = NOT_INTERRUPTED;
  // The text goes first so that whoever sees code 2 (acquire) finds it.
  performance.status_text.store(status, std::memory_order_relaxed);
  performance.performance_interrupted.compare_exchange_strong(expected, DEVICE_PROBLEM,
                                                              std::memory_order_release);
}

void stop_performance() {
  int expected = NOT_INTERRUPTED;
  performance.performance_interrupted.compare_exchange_strong(expected, STOPPED_BY_USER,
                                                              std::memory_order_relaxed);
}
