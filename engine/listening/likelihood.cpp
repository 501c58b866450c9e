/*
 * Scores how well the current token's sound fits a graph state. frame_likelihood multiplies one
 * leaf probability per feature by the spectral factor. spectral_likelihood predicts a spectrum
 * from a template, the room's orchestra (or the template again) and the background, then compares
 * it with the normalised frame spectrum. Values per template and the normalised frame are cached
 * under a generation number, so invalidate_likelihood_caches has to run at each token before any
 * scoring.
 */
#include "engine/listening/likelihood.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/stop.h"
#include "engine/listening/background.h"
#include "engine/listening/feature_registry.h"
#include "engine/listening/front_end.h"
#include "engine/listening/graph.h"
#include "engine/listening/state_kinds.h"
#include "engine/listening/templates.h"
#include "engine/score/score_model.h"

namespace {

// A value is valid in the token whose generation stamped it; bumping the
// generation invalidates every entry at once.
struct CACHED {
  uint32_t generation = 0;
  double value = 0;
};

struct LIKELIHOOD_CACHES {
  // Starts at 1 so that zero-initialised entries count as stale.
  uint32_t generation = 1;
  CACHED rest;
  CACHED solo[MAX_SOLO_NOTES];
  CACHED transition[MAX_SOLO_NOTES];
  uint32_t observed_generation = 0;
  float observed[NUM_BINS] = {};  // the frame spectrum as a distribution
  float meld[NUM_BINS] = {};      // scratch
};

LIKELIHOOD_CACHES caches;

const float* observed_distribution() {
  // The frame is normalised at most once per generation, however many states are scored.
  if (caches.observed_generation == caches.generation) return caches.observed;
  double total = 0;
  for (int i = 0; i < NUM_BINS; ++i) {
    // Negative bins are clamped to 0 before normalising; an all-zero spectrum stays all zeros.
    float s = front_end.spectrum[i] > 0 ? front_end.spectrum[i] : 0.0f;
    caches.observed[i] = s;
    total += s;
  }
  if (total > 0)
    for (float& s : caches.observed) s = static_cast<float>(s / total);
  caches.observed_generation = caches.generation;
  return caches.observed;
}

}  // namespace

void invalidate_likelihood_caches() {
  // If the generation wrapped to 0, default entries would look fresh, so everything is rebuilt at
  // generation 1 instead.
  if (++caches.generation == 0) reset_likelihood_caches();
}

void reset_likelihood_caches() {
  std::destroy_at(&caches);
  std::construct_at(&caches);
}

// Each bin's energy is shared among the components in proportion to weight times component value.
// The new weights are those shares normalised. With starting weights 0.8/0.2 and a bin where both
// components predict the same value, 80% of its energy goes to the first component.
void poisson_mix_step(int m, const float* const* components, double* weights, float* out) {
  if (m > MAX_POISSON_COMPONENTS) stop_program("out of range in poisson_mix_step\n");
  double responsibility[MAX_POISSON_COMPONENTS] = {};
  const float* s = front_end.spectrum;
  for (int i = 0; i < NUM_BINS; ++i) {
    double q = 0;
    for (int r = 0; r < m; ++r) q += weights[r] * components[r][i];
    if (q <= 0) continue;  // no component predicts this bin: nothing to share out
    for (int r = 0; r < m; ++r) responsibility[r] += s[i] * weights[r] * components[r][i] / q;
  }
  double total = 0;
  for (int r = 0; r < m; ++r) total += responsibility[r];
  if (total <= 0) {
    // With no energy to share, the output is flat and the weights are left as they were.
    for (int i = 0; i < NUM_BINS; ++i) out[i] = 1.0f / NUM_BINS;
    return;
  }
  for (int r = 0; r < m; ++r) weights[r] = responsibility[r] / total;
  for (int i = 0; i < NUM_BINS; ++i) {
    double v = 0;
    for (int r = 0; r < m; ++r) v += weights[r] * components[r][i];
    out[i] = static_cast<float>(v);
  }
}

double spectral_likelihood(int position, int note, int kind) {
  const float* tmpl;
  CACHED* cache;
  // Picks the template. The rest template covers rest kinds and notes outside the solo part; the
  // solo template covers position 2 and up, attacks and falls; the transition template covers
  // positions 0 and 1 of other kinds.
  if (kind == KIND_REST || note < 0 || note >= score.num_solo) {
    tmpl = rest_template();
    cache = &caches.rest;
  } else if (position >= 2 || kind == KIND_ATTACK || kind == KIND_FALL) {
    tmpl = solo_template(note);
    cache = &caches.solo[note];
  } else {
    tmpl = transition_template(note);
    cache = &caches.transition[note];
  }
  // The cache is keyed by template only, so every state that shares a template gets the same value
  // within one token.
  if (cache->generation == caches.generation) return cache->value;

  // Without accompaniment on the speakers, the template itself stands for the room sound.
  const float* mix = settings.accomp_on_speakers ? front_end.orchestra : tmpl;
  float* meld = caches.meld;
  // Rest-like states fit template-or-room against background with one EM step starting from
  // 0.8/0.2. Notes use fixed 0.65/0.3/0.05 weights, normalised afterwards.
  if (kind == KIND_REST || note_is_rest(note)) {
    const float* components[2] = {mix, background.spectrum};
    double weights[2] = {0.8, 0.2};
    poisson_mix_step(2, components, weights, meld);
  } else {
    double total = 0;
    for (int i = 0; i < NUM_BINS; ++i) {
      meld[i] = 0.65f * tmpl[i] + 0.3f * mix[i] + 0.05f * background.spectrum[i];
      total += meld[i];
    }
    if (total > 0)
      for (int i = 0; i < NUM_BINS; ++i) meld[i] = static_cast<float>(meld[i] / total);
  }
  // A bin that is not positive would make the log below undefined, so the program stops after
  // logging the inputs.
  for (int i = 0; i < NUM_BINS; ++i) {
    if (meld[i] > 0) continue;
    log_line("meld = %f solo = %f mix = %f back = %f\n", meld[i], tmpl[i], mix[i],
             background.spectrum[i]);
    log_line("pos = %d rest = %d\n", position, kind == KIND_REST ? 1 : 0);
    log_line("index = %d\n", i);
    stop_program("attack = %f\n", kind == KIND_ATTACK ? 1.0 : 0.0);
  }

  const float* observed = observed_distribution();
  double log_like = 0;
  for (int i = 0; i < NUM_BINS; ++i)
    if (observed[i] > 0) log_like += observed[i] * std::log(meld[i]);
  cache->generation = caches.generation;
  cache->value = std::exp(log_like);
  return cache->value;
}

double frame_likelihood(int position, int note, const float* accomp_spectrum, int kind, int pitch,
                        int prev_pitch, const void* accomp_notes, float onset_age) {
  double x = 1;
  for (int f = 0; f < features.num_features; ++f) {
    const FEATURE& feature = features.feature[f];
    int c = feature.classifier(position, note, accomp_spectrum, kind, pitch, prev_pitch,
                               accomp_notes, onset_age, feature.index);
    // A class outside the feature's range stops the program before it can index the leaf
    // distribution.
    if (c < 0 || c >= feature.num_classes) stop_program("bad sig f= %d sign = %d \n", f, c);
    // A feature with a negative leaf leaves the product unchanged.
    if (feature.leaf >= 0) x *= features.node[feature.leaf].dist[c];
  }
  // The 0.75 power flattens the scores: a product of 0.01 becomes about 0.032.
  return std::pow(x * spectral_likelihood(position, note, kind), 0.75);
}
