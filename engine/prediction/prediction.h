// Run-time prediction: observations of solo and accompaniment onsets enter
// the belief network, and after each the next accompaniment note's target
// time is recomputed and handed to playback rate control.
//
// Real-time entry points (observe_solo, observe_accomp, recalc,
// get_accom_mean): temporary pool only, no lock (the queue never waits).
// observe_solo is called from one thread at a time (the follower's),
// observe_accomp from one (the thread that renders hops).
#pragma once

#include "engine/prediction/playback_link.h"
#include "engine/score/rat.h"

struct BELIEF_NODE;

void observe_solo(int solo_index, float time);
void observe_accomp(int accomp_index, float time);

// The target time of cur_accomp from what has been observed so far.
void recalc();

// Posterior mean and variance of a note's onset (+infinity while its time is
// unconstrained). The caller has collected to the note's clique.
void get_accom_mean(int accomp_index, double* mean, double* variance);
void get_solo_mean(int solo_index, double* mean, double* variance);
// Collects to the node's clique first.
void node_time(BELIEF_NODE* node, double* mean, double* variance);

// The law of the onset itself at accompaniment note `accomp_index` (its
// backbone time, without the noise of playing it). Collects first.
void accomp_onset(int accomp_index, double* mean, double* variance);

// Builds the clique trees of the components that hold a note between
// `from` and `to` (inclusive) and have none yet.
void build_trees_in_range(RAT from, RAT to);

// Every accompaniment note from `first_accomp` to last_accomp gets its
// posterior mean given the whole take as target and played time.
void oracle_targets(const char* parse_path, int first_accomp);
