// Real-time: load_frame and update_orchestra_spectrum allocate nothing, take
// no lock, touch no disk.
//
// The per-token working data of listening: the two analysis frames, the solo
// spectrum, the orchestra spectrum and the feature histories. One instance,
// overwritten at every token; the histories and the orchestra spectrum run
// on from take to take.
#pragma once

#include <cstdint>

#include "engine/listening/tokens.h"

// The bang and slope of each token of a forward pass are kept for the
// backward pass; as many tokens as the follower's clock tables hold.
constexpr int MAX_STORED_TOKENS = 125000;

struct FRONT_END {
  int64_t token = -1;                // the token last loaded
  float solo_frame[WINDOW_SAMPLES] = {};  // mean removed
  float reference_frame[WINDOW_SAMPLES] = {};
  float spectrum[NUM_BINS] = {};   // power spectrum of the solo frame
  float orchestra[NUM_BINS] = {};  // running average of normalised spectra, from zeros

  float previous_blocks[2] = {};  // the older token's block energies, last token
  float early_energy[5] = {};     // newest first

  bool replay_stored = false;  // backward pass: bang and slope from the store
  float stored_bang[MAX_STORED_TOKENS] = {};
  float stored_slope[MAX_STORED_TOKENS] = {};
};

extern FRONT_END front_end;

// Clears histories, orchestra spectrum and store (tests; never between takes).
void front_end_reset();

// Fills the solo and reference frames for token t: samples (t - 1) * 256 to
// (t + 1) * 256 - 1, the start clamped to 0.
void load_frame(int64_t t);

// Folds the reference frame's normalised spectrum into the running average.
void update_orchestra_spectrum();
