#include "engine/audio/real_fft.h"

#include <fftw3.h>

#include "engine/core/stop.h"

namespace {

// FFTW's own buffers and plans: start-up allocations, kept for the process.
struct FFT_PLANS {
  float* time = nullptr;
  fftwf_complex* freq = nullptr;
  fftwf_plan forward = nullptr;
  fftwf_plan inverse = nullptr;
};

FFT_PLANS plans;

}  // namespace

void real_fft_init() {
  if (plans.forward) return;
  plans.time = fftwf_alloc_real(FFT_SIZE);
  plans.freq = fftwf_alloc_complex(FFT_SIZE / 2 + 1);
  if (!plans.time || !plans.freq) stop_program("couldn't allocate the vocoder's transforms");
  // FFTW_MEASURE overwrites the buffers while planning; nothing is in them yet.
  plans.forward = fftwf_plan_dft_r2c_1d(FFT_SIZE, plans.time, plans.freq, FFTW_MEASURE);
  plans.inverse = fftwf_plan_dft_c2r_1d(FFT_SIZE, plans.freq, plans.time, FFTW_MEASURE);
  if (!plans.forward || !plans.inverse) stop_program("couldn't plan the vocoder's transforms");
}

// FFTW's r2c uses exp(-i...), so for real input our X(k) is its conjugate.
void real_fft_forward(const float* frame, float* re, float* im) {
  float* time = plans.time;
  for (int j = 0; j < FFT_SIZE; ++j) time[j] = frame[j];
  fftwf_execute(plans.forward);
  const fftwf_complex* freq = plans.freq;
  for (int k = 0; k < FFT_BINS; ++k) {
    re[k] = freq[k][0];
    im[k] = -freq[k][1];
  }
}

// With X the forward transform of x, 4096 x(j) = sum_k X(k) exp(-i...), which
// is FFTW's c2r (exp(+i...)) of conj(X); halving it gives the 2048 x(j) wanted.
void real_fft_inverse(const float* re, const float* im, float* frame) {
  fftwf_complex* freq = plans.freq;
  freq[0][0] = re[0];
  freq[0][1] = 0;
  for (int k = 1; k < FFT_BINS; ++k) {
    freq[k][0] = re[k];
    freq[k][1] = -im[k];
  }
  freq[FFT_BINS][0] = 0;
  freq[FFT_BINS][1] = 0;
  fftwf_execute(plans.inverse);
  const float* time = plans.time;
  for (int j = 0; j < FFT_SIZE; ++j) frame[j] = 0.5f * time[j];
}
