/*
 * Defines the mix-mode names and the one shared settings object.
 */
#include "engine/core/settings.h"

const char* const mix_mode_names[NUM_MIX_MODES] = {"accomp/accomp", "solo/accomp",
                                                   "solo/note markers", "solo/solo"};

SETTINGS settings;
