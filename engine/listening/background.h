// The room-noise spectrum that every predicted spectrum is mixed with.
#pragma once

#include <string>

#include "engine/listening/tokens.h"

// Part of the player's listening models, read with them.
struct BACKGROUND_MODEL {
  float spectrum[NUM_BINS];
};

extern BACKGROUND_MODEL background;

// The start-up preset: flat, with extra weight below bin 40 (sums to 1).
void set_background_preset();

// Reads the room's 512 levels, whitespace-separated reals from 0 to 1 in bin
// order (not renormalised). A missing file logs
// "couldn't open %s (using preset)" and keeps the current values; a file
// that cannot be read, or holds anything but 512 such levels, is damaged:
// the preset is used and background_damage() says why.
void load_background(const char* path);

// Why the last load_background() refused its file, naming it; "" when it
// read the file or found none.
const std::string& background_damage();
