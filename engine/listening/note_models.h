// The sub-graphs a note is made of: a prefix (how the note is entered, one
// token per state) and a chain (how long it lasts), or a short prefix that
// carries an explicit length table and two tails. Used by build_graph.
#pragma once

#include "engine/listening/graph.h"

enum PREFIX_KIND {
  REPEAT_PREFIX = 0,
  FALL_PREFIX = 1,
  REST_PREFIX = 2,
  SHORT_PREFIX = 3,
  TRILL_PREFIX = 4
};
enum CHAIN_KIND {
  NOTE_CHAIN = 0,
  REST_CHAIN = 1,
  NOTE_AND_REST_CHAIN = 2,
  TRILL_CHAIN = 4,
  NO_CHAIN = -1
};

// Prefix length in tokens: where the chain's first stage sits.
int prefix_length(PREFIX_KIND kind);

void clear_model(NOTE_MODEL* m);

// The sides of the prefix that `prev`'s exits can reach: the slur side from
// a note exit, the attack side from a rest exit.
void build_prefix(PREFIX_KIND kind, int note, const NOTE_MODEL& prev, NOTE_MODEL* m);

// A chain of n stages with leave probability p at positions L, L + 1, ...;
// each exit keeps p for the connection to the next note.
void build_chain(CHAIN_KIND kind, int note, int L, int n, double p, NOTE_MODEL* m);

// The short prefix; its tails become the note's exits.
void build_short_prefix(int note, bool repeat, const NOTE_MODEL& prev, NOTE_MODEL* m);
