// The queue that serialises observations arriving from two threads: solo
// onsets from the recording thread and played accompaniment notes from the
// thread that renders hops. One thread at a time enters them, in arrival
// order, with a recalculation after each: the thread whose append finds the
// queue idle processes every pending entry, including those that arrive
// meanwhile; a thread that finds it busy appends, logs
// "a collsion avoided" and returns at once.
//
// Real-time entry point (add_belief_queue and the processing steps): no
// lock, no allocation, no disk, never waits. Each source has its own
// single-producer ring, so an append never contends with the other
// producer; a sequence number taken as an entry is appended orders the two
// rings. One counter does the rest: `pending` counts entries appended and
// not yet removed (the one being entered included). An append increments it
// and a removal decrements it, both read-modify-writes with acq_rel, so all
// of them form one order in which each sees the ones before:
//  - the append that finds 0 is the one that found the queue idle; its
//    thread holds the busy flag until its own removal brings the count back
//    to 0. No other thread ever processes meanwhile.
//  - an entry is published in its ring (release) before its increment, so
//    the processing thread, whose last read-modify-write came after that
//    increment, finds it (acquire). An entry appended just as the
//    processing thread leaves is never stranded: either its increment comes
//    first, and the removal sees a count above 1 and goes on, or it comes
//    after, and its producer finds 0 and processes it itself.
//  - the ring indices the processing thread stores pass from one
//    processing thread to the next through the same chain.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/spsc_ring.h"

struct BELIEF_NODE;

constexpr int MAX_BELIEF_QUEUE = 10;  // pending entries; an 11th ends the program
constexpr uint32_t BELIEF_RING_SLOTS = 16;

// Who appends: one thread per source at a time.
enum BELIEF_SOURCE { HEARD_SOLO = 0, PLAYED_ACCOMP = 1, BELIEF_SOURCES = 2 };

struct BELIEF_OBSERVATION {
  BELIEF_NODE* node = nullptr;
  float time = 0;          // seconds on the output time line
  uint64_t seq = 0;        // arrival order across both sources
  int64_t appended_ns = 0;  // steady clock at the append, for latency reports
};

// Producer: the source's thread; consumer: the processing thread.
using BELIEF_RING = SpscRing<BELIEF_OBSERVATION, BELIEF_RING_SLOTS>;

struct BELIEF_QUEUE {
  BELIEF_RING ring[BELIEF_SOURCES];
  std::atomic<uint64_t> next_seq{0};
  std::atomic<int32_t> pending{0};
  std::atomic<int32_t> collisions{0};  // appends that found another thread processing
  int current = -1;                    // the processing thread's: ring of the entry being entered
};

extern BELIEF_QUEUE belief_queue;

// Empties the queue; only while no thread uses it (before a performance).
void belief_queue_reset();

// Appends. True when the queue was idle: the caller now processes it
// (belief_queue_oldest, enter, recalc, belief_queue_remove, until that
// returns false). False after "a collsion avoided": the thread already
// processing enters this entry too. An 11th pending entry stops the program
// ("out of room in add_belief_queue()\n").
bool add_belief_queue(BELIEF_SOURCE source, BELIEF_NODE* node, float time);

// The processing thread's steps: the oldest pending entry (it stays pending
// while it is entered), then its removal, which returns false when the queue
// is empty and idle again.
BELIEF_OBSERVATION belief_queue_oldest();
bool belief_queue_remove();

// The processing thread gives up (a stop while entering): drops every
// pending entry, so the queue is idle for whoever comes next.
void belief_queue_abandon();
