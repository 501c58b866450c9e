/*
 * Defines the one front_end and fills it at each token. load_frame copies the solo and reference
 * windows and removes the solo mean. update_orchestra_spectrum blends the reference spectrum into
 * a running average. front_end_reset rebuilds the instance with its default member values.
 */
#include "engine/listening/front_end.h"

#include <memory>

#include "engine/listening/signals.h"
#include "engine/listening/spectrum.h"

FRONT_END front_end;

void front_end_reset() {
  std::destroy_at(&front_end);
  std::construct_at(&front_end);
}

void load_frame(int64_t t) {
  front_end.token = t;
  // Tokens 0 and 1 both read from sample 0, since the start is clamped.
  int64_t start = (t - 1) * FRAME_SAMPLES;
  if (start < 0) start = 0;
  double sum = 0;
  for (int i = 0; i < WINDOW_SAMPLES; ++i) {
    float s = solo_sample(start + i);
    front_end.solo_frame[i] = s;
    sum += s;
    front_end.reference_frame[i] = reference_sample(start + i);
  }
  // The solo spectrum must not see a microphone's DC offset.
  float mean = static_cast<float>(sum / WINDOW_SAMPLES);
  for (float& s : front_end.solo_frame) s -= mean;
}

void update_orchestra_spectrum() {
  float power[NUM_BINS];
  frame_spectrum(front_end.reference_frame, power);
  double total = 0;
  for (float p : power) total += p;
  for (int k = 0; k < NUM_BINS; ++k) {
    float normalised = total > 0 ? static_cast<float>(power[k] / total) : 1.0f / NUM_BINS;
    // Starting from zeros, a steady spectrum reaches 1 - 0.75^n of its value after n tokens (about
    // 0.68 after four). A silent reference counts as flat.
    front_end.orchestra[k] = 0.75f * front_end.orchestra[k] + 0.25f * normalised;
  }
}
