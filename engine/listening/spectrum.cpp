#include "engine/listening/spectrum.h"

#include <fftw3.h>

#include <cmath>

namespace {

struct SPECTRUM_SETUP {
  bool ready = false;
  float window[WINDOW_SAMPLES];
  fftwf_plan plan = nullptr;
  float* in = nullptr;           // FFT_LEN reals
  fftwf_complex* out = nullptr;  // FFT_LEN / 2 + 1 bins
};

SPECTRUM_SETUP setup;

}  // namespace

void init_spectrum() {
  if (setup.ready) return;
  // The width gives a frequency spread of one semitone at 154 Hz; the
  // constants are kept exactly as the trained models were made with.
  const double sigma = 8000.0 / (6.28318 * 154.0 * (std::pow(2.0, 1.0 / 12.0) - 1.0));
  for (int i = 0; i < WINDOW_SAMPLES; ++i) {
    double x = (i - 256) / sigma;
    setup.window[i] = static_cast<float>(std::exp(-0.5 * x * x));
  }
  setup.in = fftwf_alloc_real(FFT_LEN);
  setup.out = fftwf_alloc_complex(FFT_LEN / 2 + 1);
  // Measuring would take ~100 ms at every start of the program to save
  // ~0.3 us per transform, under 1 % of a token's listening work.
  setup.plan = fftwf_plan_dft_r2c_1d(FFT_LEN, setup.in, setup.out, FFTW_ESTIMATE);
  setup.ready = true;
}

const float* analysis_window() { return setup.window; }

void frame_spectrum(const float* frame, float* power) {
  for (int i = 0; i < WINDOW_SAMPLES; ++i) setup.in[i] = frame[i] * setup.window[i];
  for (int i = WINDOW_SAMPLES; i < FFT_LEN; ++i) setup.in[i] = 0.0f;
  fftwf_execute(setup.plan);
  power[0] = setup.out[0][0] * setup.out[0][0];
  for (int k = 1; k < NUM_BINS; ++k)
    power[k] = setup.out[k][0] * setup.out[k][0] + setup.out[k][1] * setup.out[k][1];
}
