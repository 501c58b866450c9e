#include "engine/performance/performance_hop.h"

#include "engine/audio/hop_routing.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/audio/rate_control.h"
#include "engine/performance/performance_prediction.h"
#include "engine/performance/performance_state.h"

void performance_hop(float* left, float* right) {
  PERFORMANCE& p = performance;
  const int32_t cur = p.cur_accomp.load(std::memory_order_relaxed);  // this thread is its writer
  steer_by_new_targets(cur);
  const PLAY_POSITION at{cur, p.cur_note.load(std::memory_order_relaxed)};
  const int32_t hop_index = vocoder.hop_counter.load(std::memory_order_relaxed);
  const TICK tick = playback_tick(at);
  route_hop(tick.hop, hop_index, left, right);
  if (tick.played_accomp < 0) return;
  // Release: the note's played time (written by the tick) before the index
  // that says it has sounded.
  p.cur_accomp.store(tick.played_accomp + 1, std::memory_order_release);
  if (rate_control.mode != PHASE_VOCODER_MODE) observe_accomp(tick.played_accomp, tick.played_time);
}
