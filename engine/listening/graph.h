// The score's hidden-Markov graph: the states of a range of solo notes and
// the arcs between them. Every state lasts one token; self-loops and branch
// probabilities give each note a length distribution in tokens.
//
// The state pool is allocated once at start-up and emptied before every
// build, so building allocates nothing.
#pragma once

#include <cstdint>

#include "engine/score/score_model.h"

constexpr int MAX_GNODES = 100000;
constexpr int MAX_NEXT_ARCS = 5;
constexpr int MAX_PREV_ARCS = 20;
constexpr int MAX_CHAIN = 11;             // most stages of a chain
constexpr int MAX_SHORT_PREFIX_LEN = 15;  // longest short prefix, tokens
constexpr int NO_STATE = -1;
constexpr int REST_PITCH = 120;  // the pitch a state expects in silence

struct GNODE_ARC {
  int32_t state;  // index in the pool
  float prob;
};

// A graph state. Every arc is stored at both ends with the same probability.
struct gnode {
  int32_t kind = 0;  // state_kinds.h
  int32_t pitch = REST_PITCH;
  int32_t prev_pitch = REST_PITCH;
  int32_t note = 0;      // -1 the start state, last + 1 the end state
  int32_t position = 0;  // tokens from the note's first state
  int32_t num_next = 0;
  GNODE_ARC next[MAX_NEXT_ARCS];
  int32_t num_prev = 0;
  GNODE_ARC prev[MAX_PREV_ARCS];
};

// The prefix and chain slots of a note model: where the note is entered and
// left. A trill has a second slur side and a second chain exit.
enum PREFIX_SLOT { ATTACK_ENTRY, ATTACK_EXIT, SLUR_ENTRY, SLUR_EXIT, SLUR2_ENTRY, SLUR2_EXIT };
enum CHAIN_SLOT { REST_ENTRY, REST_EXIT, NOTE_ENTRY, NOTE_EXIT, SECOND_ENTRY, SECOND_EXIT };
constexpr int NUM_MODEL_SLOTS = 8;

struct NOTE_MODEL {
  int32_t prefix[NUM_MODEL_SLOTS];
  int32_t chain[NUM_MODEL_SLOTS];
};

struct SCORE_GRAPH {
  gnode* pool = nullptr;  // MAX_GNODES states
  int32_t num_states = 0;
  int32_t start = NO_STATE;
  int32_t end = NO_STATE;
  int first_note = 0;
  int last_note = -1;
  int note_class[MAX_SOLO_NOTES] = {};
  // model[0] is the virtual note before the range; note i is model[i - first + 1].
  NOTE_MODEL model[MAX_SOLO_NOTES + 1];
};

extern SCORE_GRAPH graph;

// Once at start-up; later calls do nothing.
void alloc_graph_pool();

// No graph: no state, no range (the pool stays).
void graph_reset();

inline gnode& graph_state(int32_t id) { return graph.pool[id]; }

// A fresh state from the pool.
int32_t grab_gnode();

// A state with its pitches filled; `alternate` gives it a trill's upper pitch
// (with the note's own pitch as the previous one).
int32_t get_gnode(int kind, int note, int position, bool alternate);

// Adds the arc at both ends. A probability of 0 or less adds nothing.
void add_arc(int32_t from, int32_t to, double prob);

// The pitch a note's states expect: REST_PITCH for a rest and outside the score.
int note_pitch(int note);
// A rest of the score: nothing sounds and it is no rhythmic rest.
bool note_is_rest(int note);
// Same count and same pitches in the same order as the note before.
bool repeats_previous(int note);

struct GRAPH_ENDS {
  int32_t start;
  int32_t end;
};

// Builds the graph of solo notes first ... last. Needs their length model
// and sounding sets.
GRAPH_ENDS build_graph(int first, int last);

// --- The steps of the build, open for testing ---

// The note class of note i in the range (0 rest, 1 ... 6, 4 trill, 3 short).
int note_class(int i, int first, int last);

// The short prefix's length distribution: cum[k] = P(1) + ... + P(k) for
// k = 0 ... MAX_SHORT_PREFIX_LEN. False when it cannot fit mean m, variance v.
bool create_cum_dist(double m, double v, int minl, double* cum);

// The cumulative distribution of note i's short prefix and its tails'
// leave probability; false when the note's length does not fit one.
bool short_prefix_fits(int note, double* cum, double* tail_leave);

// Stages n and leave probability p of a chain matching note i's length
// model after a prefix of `prefix_len` tokens.
void chain_parameters(int note, int prefix_len, int* n, double* p);

void connect_pref_chain(NOTE_MODEL* model);
void make_connect(int32_t from, int32_t to, int32_t second_to);
