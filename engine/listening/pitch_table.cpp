/*
 * Fills the tables of frequency and fractional spectrum bin for each pitch once at start-up; the
 * two getters only index them.
 */
#include "engine/listening/pitch_table.h"

#include <cmath>

namespace {

// Built once at start-up, only read afterwards.
struct PITCH_TABLE {
  double freq[NUM_TABLE_PITCHES];
  double bin[NUM_TABLE_PITCHES];
};

PITCH_TABLE pitch_table;

}  // namespace

void build_pitch_table() {
  for (int p = 0; p < NUM_TABLE_PITCHES; ++p) {
    // For example, pitch 69 gives 440 Hz and bin 440 × 1024 / 8000 = 56.32.
    pitch_table.freq[p] = 440.0 * std::pow(2.0, (p - 69) / 12.0);
    pitch_table.bin[p] = pitch_table.freq[p] * 1024.0 / 8000.0;
  }
}

double pitch_freq(int pitch) { return pitch_table.freq[pitch]; }
double pitch_bin(int pitch) { return pitch_table.bin[pitch]; }
