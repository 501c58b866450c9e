#include "engine/prediction/belief_queue.h"

#include <chrono>

#include "engine/core/log.h"
#include "engine/core/stop.h"

BELIEF_QUEUE belief_queue;

void belief_queue_reset() {
  BELIEF_QUEUE& q = belief_queue;
  for (BELIEF_RING& ring : q.ring) ring.reset();
  q.next_seq.store(0, std::memory_order_relaxed);
  q.collisions.store(0, std::memory_order_relaxed);
  q.current = -1;
  // Release: a thread started afterwards, or one that next appends (its
  // read-modify-write acquires), sees the rings empty.
  q.pending.store(0, std::memory_order_release);
}

bool add_belief_queue(BELIEF_SOURCE source, BELIEF_NODE* node, float time) {
  BELIEF_QUEUE& q = belief_queue;
  BELIEF_RING& ring = q.ring[source];
  BELIEF_OBSERVATION* slot = ring.claim();
  // The ring holds more than the queue may; only a broken count gets here.
  if (!slot) stop_program("out of room in add_belief_queue()\n");
  // Relaxed: the number only orders entries; the ring publishes them.
  const uint64_t seq = q.next_seq.fetch_add(1, std::memory_order_relaxed);
  // steady_clock reads the vDSO: no system call, no lock.
  const int64_t now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
  *slot = BELIEF_OBSERVATION{node, time, seq, now_ns};
  ring.publish();
  // Acq_rel: releases the entry to whichever thread processes it, and
  // acquires what an earlier processing thread left (the indices it stored).
  const int32_t before = q.pending.fetch_add(1, std::memory_order_acq_rel);
  if (before >= MAX_BELIEF_QUEUE) stop_program("out of room in add_belief_queue()\n");
  if (before == 0) return true;
  q.collisions.fetch_add(1, std::memory_order_relaxed);
  log_line("a collsion avoided\n");
  return false;
}

BELIEF_OBSERVATION belief_queue_oldest() {
  BELIEF_QUEUE& q = belief_queue;
  BELIEF_OBSERVATION oldest;
  q.current = -1;
  for (int s = 0; s < BELIEF_SOURCES; ++s) {
    const BELIEF_OBSERVATION* head = q.ring[s].front();
    if (!head) continue;
    if (q.current < 0 || head->seq < oldest.seq) {
      oldest = *head;
      q.current = s;
    }
  }
  // While `pending` is above 0 some entry is published (see the header):
  // current < 0 would mean the count was broken.
  return oldest;
}

bool belief_queue_remove() {
  BELIEF_QUEUE& q = belief_queue;
  if (q.current >= 0) {
    q.ring[q.current].pop();
    q.current = -1;
  }
  // Acq_rel: hands the indices above to the next processing thread, and
  // acquires every entry whose append came before.
  return q.pending.fetch_sub(1, std::memory_order_acq_rel) > 1;
}

void belief_queue_abandon() {
  do belief_queue_oldest();
  while (belief_queue_remove());
}
