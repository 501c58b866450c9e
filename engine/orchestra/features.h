// Frame features of the recording and of the notes, on one 10 ms grid, in
// the forms the warp compares: pitch-class energy (unit length) and
// pitch-class onsets that decay over a tenth of a second.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/orchestra/orchestra_alignment.h"

constexpr int CHROMA = 12;
constexpr double FEATURE_FRAME_SECS = 0.01;

struct FEATURE_FRAMES {
  int count = 0;
  std::vector<float> chroma;  // count x CHROMA, unit length
  std::vector<float> onsets;  // count x CHROMA, decaying, about 0 to 1
  const float* chroma_at(int n) const { return &chroma[static_cast<size_t>(n) * CHROMA]; }
  const float* onsets_at(int n) const { return &onsets[static_cast<size_t>(n) * CHROMA]; }
};

struct RECORDING_FEATURES {
  FEATURE_FRAMES frames;  // frame n centred at n * FEATURE_FRAME_SECS
  std::vector<float> level;  // each frame's energy, for finding silence
};

RECORDING_FEATURES recording_features(const float* audio, size_t num_samples, int rate,
                                      const ALIGNMENT_PROGRESS& progress);

// The notes sampled every `frame_secs` of score time, frame n at
// n * frame_secs - lead_secs (silence before the first note and after the
// last so that the recording's own silence has something to match).
FEATURE_FRAMES score_features(const std::vector<ORCHESTRA_NOTE>& notes, double frame_secs,
                              double lead_secs, double tail_secs);

// Averages `factor` frames into one, for the coarser levels of the warp.
FEATURE_FRAMES coarser(const FEATURE_FRAMES& fine, int factor);

// The cost of matching recording frame a with score frame b: 0 for equal
// frames, about 1 for unrelated ones.
inline float frame_cost(const FEATURE_FRAMES& rec, int a, const FEATURE_FRAMES& notes, int b) {
  const float* ca = rec.chroma_at(a);
  const float* cb = notes.chroma_at(b);
  const float* oa = rec.onsets_at(a);
  const float* ob = notes.onsets_at(b);
  float dot = 0, dist = 0;
  for (int c = 0; c < CHROMA; ++c) {
    dot += ca[c] * cb[c];
    float d = oa[c] - ob[c];
    dist += d * d;
  }
  return (1.0f - dot) + 2.0f * dist;
}
