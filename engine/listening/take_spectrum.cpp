/*
 * Computes display spectra with the follower's own framing. A solo token goes through load_frame;
 * a raw 16-bit window has its mean removed and is scaled by 1/65536 before the shared Gaussian
 * window and FFT. room_spectrum averages such frames after scaling each one to a total power of 1.
 */
#include "engine/listening/take_spectrum.h"

#include <cstddef>

#include "engine/listening/front_end.h"
#include "engine/listening/spectrum.h"

void solo_token_spectrum(int64_t t, float* power) {
  load_frame(t);
  frame_spectrum(front_end.solo_frame, power);
}

void recording_frame_spectrum(const int16_t* window, float* power) {
  init_spectrum();  // once; later calls do nothing
  double mean = 0;
  for (int i = 0; i < WINDOW_SAMPLES; ++i) mean += window[i];
  mean /= WINDOW_SAMPLES;
  float frame[WINDOW_SAMPLES];
  // Removing the mean takes out any DC offset, so bin 0 is not dominated by the recording's bias.
  for (int i = 0; i < WINDOW_SAMPLES; ++i) frame[i] = static_cast<float>((window[i] - mean) / 65536.0);
  frame_spectrum(frame, power);
}

std::vector<float> room_spectrum(const int16_t* samples_8k, int frames) {
  init_spectrum();  // once; later calls do nothing
  std::vector<double> sum(NUM_BINS, 0.0);
  int counted = 0;
  float frame[WINDOW_SAMPLES], power[NUM_BINS];
  // Frame f spans tokens f and f + 1, as the follower's frames do.
  for (int f = 0; f + 1 < frames; ++f) {
    const int16_t* s = samples_8k + static_cast<ptrdiff_t>(f) * FRAME_SAMPLES;
    double mean = 0;
    for (int i = 0; i < WINDOW_SAMPLES; ++i) mean += s[i];
    mean /= WINDOW_SAMPLES;
    for (int i = 0; i < WINDOW_SAMPLES; ++i) frame[i] = static_cast<float>((s[i] - mean) / 65536.0);
    frame_spectrum(frame, power);
    double total = 0;
    for (float p : power) total += p;
    // Written as !(total > 0) so that a NaN total is skipped as well as a zero one.
    if (!(total > 0)) continue;
    // Scaling every frame to a sum of 1 makes loud and quiet frames count equally in the mean.
    for (int k = 0; k < NUM_BINS; ++k) sum[static_cast<size_t>(k)] += power[k] / total;
    ++counted;
  }
  // Every frame was silent, or there were too few frames to analyse.
  if (counted == 0) return {};
  std::vector<float> spectrum(NUM_BINS);
  for (int k = 0; k < NUM_BINS; ++k) spectrum[static_cast<size_t>(k)] = static_cast<float>(sum[static_cast<size_t>(k)] / counted);
  return spectrum;
}
