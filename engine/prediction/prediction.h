// Run-time prediction: observations of solo and accompaniment onsets enter
// the belief network, and after each the next accompaniment note's target
// time is recomputed. A performance queues the observations of its threads
// (belief_queue.h) and steers the orchestra by the targets.
//
// Real-time entry points (enter_and_recalc, recalc, get_accomp_mean):
// temporary pool only, no lock, no disk.
#pragma once

#include <cstdint>

#include "engine/score/rat.h"

struct BELIEF_NODE;

// What a recalculation found for the next accompaniment note: its target
// time (+infinity while the prediction has no finite variance).
struct RECALC {
  int32_t accomp = -1;  // -1: nothing to predict (past the range's last note)
  float target_secs = 0;
};

// The target time of `cur_accomp` (the next accompaniment note not yet
// sounded) from what has been observed so far, written as that note's
// target time; nothing when it lies past `last_accomp`.
RECALC recalc(int32_t cur_accomp, int32_t last_accomp);

// One observation entered at once, then recalc: what the queue's processing
// thread does with each entry, and what a caller that is alone (a tool
// replaying a take) does. A note whose phrase has no tree yet tells nothing.
RECALC enter_and_recalc(BELIEF_NODE* node, float time, int32_t cur_accomp, int32_t last_accomp);

// Posterior mean and variance of a note's onset (+infinity while its time is
// unconstrained). The caller has collected to the note's clique.
void get_accomp_mean(int accomp_index, double* mean, double* variance);
void get_solo_mean(int solo_index, double* mean, double* variance);
// Collects to the node's clique first.
void node_time(BELIEF_NODE* node, double* mean, double* variance);

// The law of the onset itself at accompaniment note `accomp_index` (its
// backbone time, without the noise of playing it). Collects first.
void accomp_onset(int accomp_index, double* mean, double* variance);

// Builds the clique trees of the components that hold a note between
// `from` and `to` (inclusive) and have none yet.
void build_trees_in_range(RAT from, RAT to);

// Every accompaniment note from `first_accomp` to `last_accomp` gets its
// posterior mean given the whole take as target and played time.
void oracle_targets(const char* parse_path, int32_t first_accomp, int32_t last_accomp);
