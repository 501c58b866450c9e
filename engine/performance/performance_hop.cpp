#include "engine/performance/performance_hop.h"

#include <chrono>
#include <cstdint>

#include "engine/audio/hop_routing.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/audio/rate_control.h"
#include "engine/performance/device_callback.h"
#include "engine/performance/performance_prediction.h"
#include "engine/performance/performance_state.h"

namespace {

// steady_clock reads the vDSO: no system call, no lock.
int64_t now_ns() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

}  // namespace

void performance_hop(float* left, float* right) {
  PERFORMANCE& p = performance;
  int64_t* part = performance.callback.part_ns;
  part[HOP_STEERING] = part[HOP_RENDERING] = part[HOP_PREDICTION] = 0;
  const int64_t began = now_ns();
  const int32_t cur = p.cur_accomp.load(std::memory_order_relaxed);  // this thread is its writer
  steer_by_new_targets(cur);
  const int64_t steered = now_ns();
  part[HOP_STEERING] = steered - began;
  const PLAY_POSITION at{cur, p.cur_note.load(std::memory_order_relaxed)};
  const int32_t hop_index = vocoder.hop_counter.load(std::memory_order_relaxed);
  const TICK tick = playback_tick(at);
  route_hop(tick.hop, hop_index, left, right);
  const int64_t rendered = now_ns();
  part[HOP_RENDERING] = rendered - steered;
  if (tick.played_accomp < 0) return;
  // Release: the note's played time (written by the tick) before the index
  // that says it has sounded.
  p.cur_accomp.store(tick.played_accomp + 1, std::memory_order_release);
  if (rate_control.mode != PHASE_VOCODER_MODE) observe_accomp(tick.played_accomp, tick.played_time);
  part[HOP_PREDICTION] = now_ns() - rendered;
}
