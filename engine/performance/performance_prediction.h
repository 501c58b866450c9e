// Prediction during a performance: the solo notes the follower hears and the
// accompaniment notes the orchestra plays enter the timing model through its
// queue (belief_queue.h), and each new target goes to the thread that
// renders, which sets the rate by it at the start of its next hop. So the
// rate and the orchestra's position have one writer, and the performance
// joins follower, prediction and rate control without installed calls.
//
// Real-time entry points: observe_solo (the recording thread) and
// observe_accomp (the callback) never wait; whichever finds the queue idle
// enters every pending observation, with a recalculation after each.
// steer_by_new_targets runs on the thread that renders. No allocation, no
// lock, no disk.
#pragma once

#include <cstdint>

void observe_solo(int solo_index, float time);
void observe_accomp(int accomp_index, float time);

// What the thread that found the queue idle does (add_belief_queue returned
// true): enters every pending observation, those arriving meanwhile too,
// each followed by a recalculation whose target it posts; the queue is idle
// again when it returns. A stop drops what is pending and goes on up.
void enter_pending_observations();

// Sets the rate by each target prediction has posted since the last hop, in
// order; a target for a note that has sounded since is dropped.
void steer_by_new_targets(int32_t cur_accomp);
