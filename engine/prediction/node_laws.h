// The untrained laws of the backbone steps and the noise of the two kinds of
// observation. Every tempo here is a tempo setting of the score (seconds per
// whole note), so an untrained network predicts at the written tempo.
#pragma once

#include "engine/prediction/backbone.h"
#include "engine/linalg/qf.h"

// Update of an ordinary step of `length` whole notes at tempo T.
QF default_update_law(float tempo, float length);
// Update of a reset step: time change, then the new tempo T.
QF default_xchg_law(float tempo);
// A phrase start: time unconstrained, tempo around T.
QF default_phrase_start_law(float tempo);

// The law a trainable node keeps as its untrained default.
QF stored_default_law(int kind, float tempo, float length);

// The noise of solo note `solo`'s observation at backbone entry `e`: a
// one-coordinate form, unconstrained when the observation tells nothing.
QF solo_observation_variance(int solo, const BBONE_EVENT& e);
// The variance of accompaniment note `accomp`'s observation at entry `e`.
double accomp_observation_variance(int accomp, const BBONE_EVENT& e);
// The variance of an accompaniment note observed in the orchestra recording
// itself, when the recording is what is learnt: as close as a leading
// orchestra's played note.
double performed_accomp_variance();

// The accompaniment note plays exactly with the soloist's cue at its position.
bool accomp_note_pinned(int accomp, int solo);
