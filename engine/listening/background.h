// The room-noise spectrum that every predicted spectrum is mixed with.
#pragma once

#include "engine/listening/tokens.h"

// Part of the player's listening models, read with them.
struct BACKGROUND_MODEL {
  float spectrum[NUM_BINS];
};

extern BACKGROUND_MODEL background;

// The start-up preset: flat, with extra weight below bin 40 (sums to 1).
void set_background_preset();

// Reads up to 512 whitespace-separated reals in bin order, replacing the
// current values as they are read (not renormalised). A missing file logs
// "couldn't open %s (using preset)" and keeps the current values.
void load_background(const char* path);

