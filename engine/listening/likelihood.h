// Real-time: every function here except reset_likelihood_caches allocates
// nothing, takes no lock, touches no disk.
//
// The observation model: how likely the current token's sound is if the
// soloist were in a given graph state. A discrete factor from the feature
// trees times a spectral factor that scores the token's spectrum against a
// predicted one (the meld of the note's template, the accompaniment heard in
// the room and the background).
#pragma once

#include "engine/listening/tokens.h"

constexpr int MAX_POISSON_COMPONENTS = 8;

// The token's likelihood of a state, in [0, 1]. The accompaniment spectrum
// and notes are passed on to the classifiers (none reads them; may be null).
double frame_likelihood(int position, int note, const float* accomp_spectrum, int kind, int pitch,
                        int prev_pitch, const void* accomp_notes, float onset_age);

// The spectral factor alone, in (0, 1]; computed at most once per token for
// the rest and for each note's solo and transition templates.
double spectral_likelihood(int position, int note, int kind);

// One EM step fitting weights of `m` component spectra to the frame
// spectrum; writes the mixture with the new weights into out[NUM_BINS] and
// the weights back into `weights`.
void poisson_mix_step(int m, const float* const* components, double* weights, float* out);

// Start of every token: every cached value becomes stale.
void invalidate_likelihood_caches();

// Forgets every cached value (tests, and a new score).
void reset_likelihood_caches();
