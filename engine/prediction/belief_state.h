// The prior state of a component's tree (its equilibrium before any
// observation), saved once and recalled at the start of each performance.
//
// Real-time safe: copies between preallocated heap forms.
#pragma once

struct COMPONENT;

void save_belief_state(COMPONENT* component);
void recall_belief_state(COMPONENT* component);
// Every component that has a tree.
void recall_all_belief_states();
