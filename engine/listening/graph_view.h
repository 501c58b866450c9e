// A readable dump of the score graph, so that a person can check a note
// model by eye: per note its class, then every state with kind, position,
// pitch and its arcs with their probabilities.
#pragma once

#include <cstdio>

// The states of notes first ... last of the graph built last (with the
// start state before the range's first note and the end state after its last).
void print_graph(FILE* out, int first, int last);

const char* state_kind_name(int kind);

// The debugging view of a loaded piece: builds the graph of the solo notes
// from the first at or after `from_text` (skipping rests marked 120 or 124)
// to the last at or before `to_text` (printed-number positions such as
// "3+1/4") and prints it. The length model must be computed. False, with a
// line on `out`, when a position or the range does not exist.
bool view_graph(FILE* out, const char* from_text, const char* to_text);
