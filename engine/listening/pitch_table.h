// MIDI pitches as frequencies and as fractional bins of the 1024-point
// listening spectrum (8000 Hz, bins of 7.8125 Hz). Built once at start-up.
#pragma once

constexpr int NUM_TABLE_PITCHES = 120;

void build_pitch_table();
double pitch_freq(int pitch);  // 440 * 2^((p - 69) / 12) Hz
double pitch_bin(int pitch);   // pitch_freq(p) * 1024 / 8000
