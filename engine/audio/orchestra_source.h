// What the vocoder reads: the piece's orchestra recording, either as audio
// (mono 16-bit at 48 kHz, whole in memory) or as precomputed ".voc" frames,
// with the piece's tap times. The piece loader fills it; the vocoder only
// reads it.
#pragma once

#include <cstdint>

constexpr int VOC_BINS = 426;   // the bins up to 5 kHz of a 4096-point spectrum
constexpr int MAX_TAPS = 300;

struct ORCHESTRA_SOURCE {
  const int16_t* samples = nullptr;  // audio, or null when frames come from ".voc"
  int64_t num_samples = 0;
  // ".voc": per frame VOC_BINS pairs (magnitude, phase in radians), frame i at hop i.
  const float* voc_frames = nullptr;
  int32_t num_hops = 0;  // trunc(samples / 1024), or the number of ".voc" frames
  int32_t num_taps = 0;
  float tap_secs[MAX_TAPS] = {};
};
