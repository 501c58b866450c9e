#include "engine/listening/pitch_table.h"

#include <cmath>

namespace {

double freq[NUM_TABLE_PITCHES];
double bin[NUM_TABLE_PITCHES];

}  // namespace

void build_pitch_table() {
  for (int p = 0; p < NUM_TABLE_PITCHES; ++p) {
    freq[p] = 440.0 * std::pow(2.0, (p - 69) / 12.0);
    bin[p] = freq[p] * 1024.0 / 8000.0;
  }
}

double pitch_freq(int pitch) { return freq[pitch]; }
double pitch_bin(int pitch) { return bin[pitch]; }
