#include "engine/performance/performance_prediction.h"

#include <chrono>
#include <cmath>

#include "engine/audio/rate_control.h"
#include "engine/performance/performance_state.h"
#include "engine/prediction/belief_network.h"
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
      // A heard onset puts the follower past its note, whenever its position
      // is published: the note waiting for that onset is released by it.
      int32_t reached = performance.cur_note.load(std::memory_order_relaxed);
      if (belief_queue.current == HEARD_SOLO && next.node && next.node->note + 1 > reached)
        reached = next.node->note + 1;
      if (found.accomp >= 0)
        post_target(NEW_TARGET{found.accomp, reached, found.target_secs, next.appended_ns,
                               belief_queue.current == HEARD_SOLO});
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

void observe_solo(int solo_index, float time) { observe(HEARD_SOLO, belief_network.solo_node[solo_index].obs, time); }

void observe_accomp(int accomp_index, float time) {
  observe(PLAYED_ACCOMP, belief_network.accomp_node[accomp_index].obs, time);
}

namespace {

// How long a solo onset took to reach rate control, for the reports.
void count_onset_to_rate(const NEW_TARGET& target) {
  PERFORMANCE& p = performance;
  const int32_t n = p.onset_to_rate_count.load(std::memory_order_relaxed);  // this thread is its writer
  if (!target.heard_solo || n >= ONSET_TO_RATE_SLOTS) return;
  // steady_clock reads the vDSO: no system call, no lock.
  const int64_t now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
  p.onset_to_rate_ns[n] = now_ns - target.observed_ns;
  p.onset_to_rate_count.store(n + 1, std::memory_order_release);
}

}  // namespace

void steer_by_new_targets(int32_t cur_accomp) {
  NEW_TARGET target;
  while (take_target(&target)) {
    if (target.accomp != cur_accomp) continue;
    if (std::isinf(target.target_secs))
      set_rate_to_one();
    else
      set_rate(PLAY_POSITION{cur_accomp, target.cur_note}, target.target_secs);
    count_onset_to_rate(target);
  }
}
