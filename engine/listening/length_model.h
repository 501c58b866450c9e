// How long the player holds each solo note, in tokens: a prior from the
// note's nominal length, sharpened by the player's past performances.
#pragma once

#include "engine/score/score_model.h"

// Per solo note of the loaded piece, in tokens from its onset to the next.
struct NOTE_LENGTHS {
  float mean[MAX_SOLO_NOTES] = {};
  float dev[MAX_SOLO_NOTES] = {};
};

extern NOTE_LENGTHS note_lengths;

// No lengths, as before a load.
void note_lengths_reset();

// One past performance of a range of solo notes: onset_tokens[i - first_note]
// is note i's onset token, -1 when unknown.
struct LENGTH_EXAMPLE {
  int first_note = 0;
  int last_note = -1;
  const float* onset_tokens = nullptr;
};

// The nominal length of solo note i in tokens, from its length in whole
// notes and the tempo in force at it.
double nominal_length_tokens(int note);

// Sets note_lengths for every solo note. `examples` are in the
// order they were made, oldest first; at most the ten newest that cover a
// note count for it. `hold_factor` (per solo note, or null for 1) stretches
// the nominal length where the piece is known to hold a note longer.
// Called at a score load and when the examples change.
void compute_length_model(const LENGTH_EXAMPLE* examples, int num_examples,
                          const float* hold_factor = nullptr);
