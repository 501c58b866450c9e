#include "engine/performance/performance_prediction.h"

#include <cmath>

#include "engine/audio/rate_control.h"
#include "engine/performance/performance_state.h"
#include "engine/prediction/belief_queue.h"
#include "engine/prediction/prediction.h"
#include "engine/score/score_model.h"

void enter_pending_observations() {
  try {
    do {
      const BELIEF_OBSERVATION next = belief_queue_oldest();
      // Acquire: the played times of the notes before it (the follower's
      // reads; recalc itself needs only the index).
      const int32_t cur = performance.cur_accomp.load(std::memory_order_acquire);
      const RECALC found = enter_and_recalc(next.node, next.time, cur, rate_control.last_accomp);
      if (found.accomp >= 0)
        post_target(NEW_TARGET{found.accomp, performance.cur_note.load(std::memory_order_relaxed),
                               found.target_secs});
    } while (belief_queue_remove());
  } catch (...) {
    // A stop ends the performance; the queue is left idle behind it.
    belief_queue_abandon();
    throw;
  }
}

namespace {

void observe(BELIEF_SOURCE source, BELIEF_NODE* node, float time) {
  // Found busy: the thread already entering takes this one too.
  if (add_belief_queue(source, node, time)) enter_pending_observations();
}

}  // namespace

void observe_solo(int solo_index, float time) { observe(HEARD_SOLO, score.solo[solo_index].obs_node, time); }

void observe_accomp(int accomp_index, float time) {
  observe(PLAYED_ACCOMP, score.accomp[accomp_index].obs_node, time);
}

void steer_by_new_targets(int32_t cur_accomp) {
  NEW_TARGET target;
  while (take_target(&target)) {
    if (target.accomp != cur_accomp) continue;
    if (std::isinf(target.target_secs))
      set_rate_to_one();
    else
      set_rate(PLAY_POSITION{cur_accomp, target.cur_note}, target.target_secs);
  }
}
