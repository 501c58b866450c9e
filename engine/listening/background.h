// The room-noise spectrum that every predicted spectrum is mixed with.
#pragma once

#include "engine/listening/tokens.h"

extern float background_spectrum[NUM_BINS];

// The start-up preset: flat, with extra weight below bin 40 (sums to 1).
void set_background_preset();

// Reads up to 512 whitespace-separated reals in bin order, replacing the
// current values as they are read (not renormalised). A missing file logs
// "couldn't open %s (using preset)" and keeps the current values.
void load_background(const char* path);
