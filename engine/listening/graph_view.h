// A readable dump of the score graph, so that a person can check a note
// model by eye: per note its class, then every state with kind, position,
// pitch and its arcs with their probabilities.
#pragma once

#include <cstdio>

// The states of notes first ... last of the graph built last (with the
// start state before the range's first note and the end state after its last).
void print_graph(FILE* out, int first, int last);

const char* state_kind_name(int kind);
