/*
 * Turns each token's audio into feature vectors. token_features loads the frames, takes the solo
 * spectrum, updates the orchestra spectrum, then quantises the token and invalidates the
 * likelihood caches. The bang/slope feature moves histories kept in front_end, so it must run once
 * per token, in order. It also stores its values per token, so a replay pass reads them back
 * without moving the histories.
 */
#include "engine/listening/features.h"

#include <algorithm>
#include <cmath>

#include "engine/listening/feature_registry.h"
#include "engine/listening/front_end.h"
#include "engine/listening/likelihood.h"
#include "engine/listening/spectrum.h"

namespace {

float energy(const float* samples, int n) {
  float sum = 0;
  for (int i = 0; i < n; ++i) sum += samples[i] * samples[i];
  return sum;
}

// Two 128-sample block energies of this frame are compared with the two kept from the previous
// call. For example, energies {4, 1, 1, 1} give d0 = 3, d1 = 0 and total 7, so the result is 3/7 ≈
// 0.43.
float bang() {
  const float* older = front_end.solo_frame;  // the previous token of the window
  float g[4] = {energy(older, 128), energy(older + 128, 128), front_end.previous_blocks[0],
                front_end.previous_blocks[1]};
  front_end.previous_blocks[0] = g[0];
  front_end.previous_blocks[1] = g[1];
  // Second differences across four blocks: a struck note shows as a kink.
  float d0 = g[0] - 2 * g[1] + g[2];
  float d1 = g[1] - 2 * g[2] + g[3];
  float total = g[0] + g[1] + g[2] + g[3];
  return total > 0 ? std::max(std::fabs(d0), std::fabs(d1)) / total : 0.0f;
}

float slope(int64_t t) {
  // Tokens up to 4 leave the history unshifted, so at token 5 the four older entries are still
  // zero.
  if (t <= 4) return 0.0f;
  float* h = front_end.early_energy;
  for (int i = 4; i > 0; --i) h[i] = h[i - 1];
  h[0] = energy(front_end.solo_frame, FRAME_SAMPLES);
  // Energies rising by 1 per token, h = {5, 4, 3, 2, 1}, give (10 + 4 - 2 - 2) / 6 ≈ 1.67.
  return (2 * h[0] + h[1] - h[3] - 2 * h[4]) / 6;
}

}  // namespace

void energy_feature(float* values) {
  values[0] = energy(front_end.solo_frame, WINDOW_SAMPLES);
  float high = 0;
  for (int k = 2 * NUM_BINS / 3; k < NUM_BINS; ++k) high += front_end.spectrum[k];
  values[1] = high;
}

void bang_slope_feature(float* values) {
  int64_t t = front_end.token;
  // Tokens outside the store are always computed fresh and never stored, even with replay on.
  bool in_store = t >= 0 && t < MAX_STORED_TOKENS;
  if (front_end.replay_stored && in_store) {
    values[0] = front_end.stored_bang[t];
    values[1] = front_end.stored_slope[t];
    return;
  }
  values[0] = bang();
  values[1] = slope(t);
  if (in_store) {
    front_end.stored_bang[t] = values[0];
    front_end.stored_slope[t] = values[1];
  }
}

void set_feature_replay(bool on) { front_end.replay_stored = on; }

void token_features(int64_t t) {
  load_frame(t);
  frame_spectrum(front_end.solo_frame, front_end.spectrum);
  update_orchestra_spectrum();
  quantise_token();
  invalidate_likelihood_caches();
}

void replay_token_features(int64_t t) {
  bool replaying = front_end.replay_stored;
  front_end.replay_stored = true;
  load_frame(t);
  frame_spectrum(front_end.solo_frame, front_end.spectrum);
  for (int i = 0; i < features.num_features; ++i)
    features.feature[i].compute(features.feature[i].values);
  // The caller's replay flag is put back, so a backward pass that was already replaying stays so.
  front_end.replay_stored = replaying;
}
