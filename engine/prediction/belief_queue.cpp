#include "engine/prediction/belief_queue.h"

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/prediction/belief_net.h"
#include "engine/prediction/prediction.h"
#include "engine/prediction/propagation.h"

BELIEF_QUEUE belief_queue;

void belief_queue_reset() {
  std::lock_guard<std::mutex> hold(belief_queue.lock);
  belief_queue.num = 0;
  belief_queue.busy = false;
  belief_queue.collisions = 0;
}

void add_belief_queue(BELIEF_NODE* node, float time) {
  BELIEF_QUEUE& q = belief_queue;
  {
    std::unique_lock<std::mutex> hold(q.lock);
    if (q.num >= MAX_BELIEF_QUEUE) {
      hold.unlock();
      stop_program("out of room in add_belief_queue()\n");
    }
    q.entry[q.num++] = BELIEF_OBSERVATION{node, time};
    if (q.busy) {
      ++q.collisions;
      hold.unlock();
      log_line("a collsion avoided\n");
      return;
    }
    q.busy = true;
  }
  for (;;) {
    BELIEF_OBSERVATION next;
    {
      std::lock_guard<std::mutex> hold(q.lock);
      if (q.num == 0) {
        q.busy = false;
        return;
      }
      next = q.entry[0];
    }
    try {
      // A note whose phrase has no tree yet (outside the range) tells nothing.
      if (next.node && next.node->clique) enter_observation(next.node, next.time);
      recalc();
    } catch (...) {
      // A stop ends the performance; the next one must find the queue free.
      std::lock_guard<std::mutex> hold(q.lock);
      q.num = 0;
      q.busy = false;
      throw;
    }
    std::lock_guard<std::mutex> hold(q.lock);
    for (int i = 1; i < q.num; ++i) q.entry[i - 1] = q.entry[i];
    --q.num;
  }
}
