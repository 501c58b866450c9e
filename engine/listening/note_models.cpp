/*
 * Builds the sub-graphs a note is made of in the state graph, using get_gnode for states and
 * add_arc for weighted arcs. A prefix is a run of states passed one token each; a chain is a
 * series of self-looping stages that sets the note's length; a short prefix uses an explicit
 * length table instead and ends in two self-looping tails. Each builder records its entry and exit
 * states in NOTE_MODEL slots, so the graph builder can join a note to the exits of the note
 * before. A prefix side is built only when the previous note has the matching exit.
 */
#include "engine/listening/note_models.h"

#include "engine/core/stop.h"
#include "engine/listening/state_kinds.h"

namespace {

// A run of one-token states; returns its last.
int32_t prefix_side(int note, const int* kinds, int count, bool alternate, int32_t* entry) {
  // The first state becomes the entry, and each later one is reached from the one before with
  // probability 1, so the run takes exactly count tokens. A count of 0 returns NO_STATE and leaves
  // the entry untouched.
  int32_t last = NO_STATE;
  for (int pos = 0; pos < count; ++pos) {
    int32_t s = get_gnode(kinds[pos], note, pos, alternate);
    if (last == NO_STATE)
      *entry = s;
    else
      add_arc(last, s, 1.0);
    last = s;
  }
  return last;
}

}  // namespace

// These lengths match the counts of the shapes in build_prefix.
int prefix_length(PREFIX_KIND kind) {
  switch (kind) {
    case REPEAT_PREFIX:
    case FALL_PREFIX:
      return 3;
    case REST_PREFIX:
      return 1;
    case TRILL_PREFIX:
      return 2;
    case SHORT_PREFIX:
      return 0;  // carries its own tails
  }
  return 0;
}

void clear_model(NOTE_MODEL* m) {
  // NO_STATE marks a slot as absent; build_prefix and build_short_prefix test the previous note's
  // exits against it.
  for (int s = 0; s < NUM_MODEL_SLOTS; ++s) m->prefix[s] = m->chain[s] = NO_STATE;
}

void build_prefix(PREFIX_KIND kind, int note, const NOTE_MODEL& prev, NOTE_MODEL* m) {
  // The state kinds of each side, position by position.
  struct SHAPE {
    int count;
    int attack[3];
    int slur[3];
  };
  SHAPE shape;
  switch (kind) {
    case REPEAT_PREFIX:
      shape = {3, {KIND_ATTACK, KIND_NOTE, KIND_NOTE}, {KIND_REARTIC, KIND_FALL, KIND_NOTE}};
      break;
    case FALL_PREFIX:
      shape = {3, {KIND_ATTACK, KIND_FALL, KIND_NOTE}, {KIND_SLUR, KIND_FALL, KIND_NOTE}};
      break;
    case REST_PREFIX:
      shape = {1, {KIND_REST}, {KIND_REST}};
      break;
    case TRILL_PREFIX:
      shape = {2, {KIND_ATTACK, KIND_FALL}, {KIND_SLUR, KIND_FALL}};
      break;
    default:
      return;
  }
  // The attack side is built only when the previous note can end in a rest, and the slur side only
  // when it can end on a note.
  if (prev.chain[REST_EXIT] != NO_STATE)
    m->prefix[ATTACK_EXIT] =
        prefix_side(note, shape.attack, shape.count, false, &m->prefix[ATTACK_ENTRY]);
  if (prev.chain[NOTE_EXIT] != NO_STATE) {
    m->prefix[SLUR_EXIT] =
        prefix_side(note, shape.slur, shape.count, false, &m->prefix[SLUR_ENTRY]);
    // A trill may also be entered on its upper pitch.
    if (kind == TRILL_PREFIX)
      m->prefix[SLUR2_EXIT] =
          prefix_side(note, shape.slur, shape.count, true, &m->prefix[SLUR2_ENTRY]);
  }
}

// Each stage stays with probability 1 - p and moves on with p, so it lasts 1/p tokens on average;
// for example, n = 3 and p = 0.5 give a mean of 6 tokens. The last stage's p is left for the arc
// to the next note.
void build_chain(CHAIN_KIND kind, int note, int L, int n, double p, NOTE_MODEL* m) {
  int32_t prev_note = NO_STATE, prev_rest = NO_STATE;
  // A trill runs two ladders, one on the alternate pitch (u, v) and one on the main pitch (x, y),
  // at positions L + 2k and L + 2k + 1. Within a stage, v crosses to x and y crosses to u with
  // probability (1 - p) × 0.01. Together with the self-loop and p this sums to 1.
  if (kind == TRILL_CHAIN) {
    int32_t prev_v = NO_STATE, prev_y = NO_STATE;
    for (int k = 0; k < n; ++k) {
      int32_t u = get_gnode(KIND_SLUR, note, L + 2 * k, true);
      int32_t v = get_gnode(KIND_NOTE, note, L + 2 * k + 1, true);
      int32_t x = get_gnode(KIND_SLUR, note, L + 2 * k, false);
      int32_t y = get_gnode(KIND_NOTE, note, L + 2 * k + 1, false);
      add_arc(u, v, 1.0);
      add_arc(v, v, (1 - p) * 0.99);
      add_arc(v, x, (1 - p) * 0.01);
      add_arc(x, y, 1.0);
      add_arc(y, y, (1 - p) * 0.99);
      add_arc(y, u, (1 - p) * 0.01);
      if (k > 0) {
        add_arc(prev_v, v, p);
        add_arc(prev_y, y, p);
      } else {
        // The main-pitch ladder is the note's entry, and the alternate one is the second entry.
        m->chain[NOTE_ENTRY] = x;
        m->chain[SECOND_ENTRY] = u;
      }
      prev_v = v;
      prev_y = y;
    }
    m->chain[NOTE_EXIT] = prev_v;
    m->chain[SECOND_EXIT] = prev_y;
    return;
  }
  // In NOTE_AND_REST_CHAIN, a note stage loops with (1 - p) × 0.995, drops to the rest stage at
  // the same position with (1 - p) × 0.005, and advances with p. The rest chain runs in parallel
  // with plain loops.
  bool notes = kind == NOTE_CHAIN || kind == NOTE_AND_REST_CHAIN;
  bool rests = kind == REST_CHAIN || kind == NOTE_AND_REST_CHAIN;
  for (int k = 0; k < n; ++k) {
    // A side the kind does not use stays NO_STATE, so its entry and exit slots stay absent too.
    int32_t ns = notes ? get_gnode(KIND_NOTE, note, L + k, false) : NO_STATE;
    int32_t rs = rests ? get_gnode(KIND_REST, note, L + k, false) : NO_STATE;
    if (kind == NOTE_AND_REST_CHAIN) {
      // A sounding note may be released into silence before the next one.
      add_arc(ns, ns, (1 - p) * 0.995);
      add_arc(ns, rs, (1 - p) * 0.005);
    } else if (notes) {
      add_arc(ns, ns, 1 - p);
    }
    if (rests) add_arc(rs, rs, 1 - p);
    if (k > 0) {
      if (notes) add_arc(prev_note, ns, p);
      if (rests) add_arc(prev_rest, rs, p);
    } else {
      m->chain[NOTE_ENTRY] = ns;
      m->chain[REST_ENTRY] = rs;
    }
    prev_note = ns;
    prev_rest = rs;
  }
  m->chain[NOTE_EXIT] = prev_note;
  m->chain[REST_EXIT] = prev_rest;
}

// Builds the short prefix from the length table cum that short_prefix_fits fills; the program
// stops when it does not fit.
void build_short_prefix(int note, bool repeat, const NOTE_MODEL& prev, NOTE_MODEL* m) {
  double cum[MAX_SHORT_PREFIX_LEN + 1], f;
  if (!short_prefix_fits(note, cum, &f)) stop_program("short_prefix prob\n");
  if (prev.chain[REST_EXIT] != NO_STATE)
    m->prefix[ATTACK_ENTRY] = get_gnode(KIND_ATTACK, note, 0, false);
  if (prev.chain[NOTE_EXIT] != NO_STATE)
    m->prefix[SLUR_ENTRY] = get_gnode(repeat ? KIND_REARTIC : KIND_SLUR, note, 0, false);
  int32_t at[MAX_SHORT_PREFIX_LEN];  // at[k]: the state at position k (k >= 1)
  // at[0] is never set, because position 0 is the attack or slur entry state.
  for (int k = 1; k < MAX_SHORT_PREFIX_LEN; ++k)
    at[k] = get_gnode(k == 1 ? KIND_FALL : KIND_NOTE, note, k, false);
  int32_t note_tail = get_gnode(KIND_NOTE, note, MAX_SHORT_PREFIX_LEN, false);
  int32_t rest_tail = get_gnode(KIND_REST, note, MAX_SHORT_PREFIX_LEN, false);
  // The tails loop with 1 - f, and f is left for the arc to the next note.
  add_arc(note_tail, note_tail, 1 - f);
  add_arc(rest_tail, rest_tail, 1 - f);
  for (int k = 0; k < MAX_SHORT_PREFIX_LEN - 1; ++k) {
    // Stay in the prefix with the hazard of the length distribution,
    // otherwise fall into one of the geometric tails.
    double c = cum[k] >= 1 ? 0.0 : (1 - cum[k + 1]) / (1 - cum[k]);
    int32_t from[2] = {k == 0 ? m->prefix[ATTACK_ENTRY] : at[k],
                       k == 0 ? m->prefix[SLUR_ENTRY] : NO_STATE};
    for (int32_t s : from) {
      if (s == NO_STATE) continue;
      add_arc(s, at[k + 1], c);
      add_arc(s, note_tail, (1 - c) / 2);
      add_arc(s, rest_tail, (1 - c) / 2);
    }
  }
  // The last prefix state must fall into a tail, half into each.
  add_arc(at[MAX_SHORT_PREFIX_LEN - 1], note_tail, 0.5);
  add_arc(at[MAX_SHORT_PREFIX_LEN - 1], rest_tail, 0.5);
  m->chain[NOTE_EXIT] = note_tail;
  m->chain[REST_EXIT] = rest_tail;
}
