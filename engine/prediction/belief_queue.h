// The queue that serialises observations arriving from the recording thread
// and the playback side: one thread at a time enters them, in arrival order,
// with a recalculation after each.
//
// Real-time entry point (add_belief_queue): takes the queue's one lock only
// to append, take or remove an entry and to test or change the busy flag;
// no allocation, no disk.
#pragma once

#include <cstdint>
#include <mutex>

struct BELIEF_NODE;

constexpr int MAX_BELIEF_QUEUE = 10;

struct BELIEF_OBSERVATION {
  BELIEF_NODE* node = nullptr;
  float time = 0;  // seconds on the output time line
};

struct BELIEF_QUEUE {
  std::mutex lock;
  int32_t num = 0;
  BELIEF_OBSERVATION entry[MAX_BELIEF_QUEUE];
  bool busy = false;
  int32_t collisions = 0;  // appends that found another thread processing
};

extern BELIEF_QUEUE belief_queue;

void belief_queue_reset();

// Appends, then processes the queue unless another thread already is.
void add_belief_queue(BELIEF_NODE* node, float time);
