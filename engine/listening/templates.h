// The predicted spectra of the solo notes: a solo template per note (its
// sounding pitches with 16 harmonics each) and a transition template (half
// the previous note's, half its own), and the all-zero rest template.
#pragma once

#include "engine/listening/tokens.h"

// The player's instrument: "voice" gets harmonics five times wider.
void set_template_instrument(const char* instrument);

// Every solo note of the score; after each score load.
void build_templates();
// No solo note's templates, as before a load.
void forget_templates();
// Solo note `note`'s templates, NUM_BINS each.
const float* solo_template(int note);
const float* transition_template(int note);

// Once at start-up.
void build_rest_template();
const float* rest_template();

// One note's solo template from its sounding set, into out[NUM_BINS].
void build_solo_template(int note, float* out);
