// Message passing over a clique tree: full equilibrium, lazy collection
// toward a queried clique, marginals and entering observations.
//
// Real-time entry points (collect, node_marginal, enter_observation): forms
// are overwritten in place and every intermediate lives in the temporary
// pool; no heap, no locks, no disk.
#pragma once

#include "engine/prediction/clique_tree.h"

void equilibrium(CLIQUE* root);
void collect(CLIQUE* c, CLIQUE* from);
void distribute(CLIQUE* c, CLIQUE* from);
// One message from `sender` through `link` to its neighbour.
void flow(CLIQUE* sender, CLIQUE_LINK* link);

// The law of `node`'s own vector in its clique's working form (temporary pool).
QF node_marginal(const BELIEF_NODE* node);

// `node`'s first coordinate is known to equal `value`: multiplied into its
// clique, and every message leading away from that clique becomes out of date.
void enter_observation(BELIEF_NODE* node, double value);
