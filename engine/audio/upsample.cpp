/*
 * Interpolates the 8 kHz soloist linearly onto one 48 kHz vocoder hop.
 */
#include "engine/audio/upsample.h"

#include "engine/audio/audio_format.h"

void upsample_solo_hop(const int16_t* solo8k, int64_t length, int64_t hop, float* out) {
  auto at = [&](int64_t k) { return k < length ? sample_to_float(solo8k[k]) : 0.0f; };
  int64_t first = hop * VOCODER_HOP;
  for (int i = 0; i < VOCODER_HOP; ++i) {
    // Output 9 of hop 0: k = 1, frac 0.5, halfway between samples 1 and 2.
    int64_t k = (first + i) / DECIMATION;
    float frac = static_cast<float>((first + i) % DECIMATION) / DECIMATION;
    out[i] = (1 - frac) * at(k) + frac * at(k + 1);
  }
}
