#include "engine/audio/real_fft.h"

#include <fftw3.h>

#include <mutex>
#include <string>

#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/stop.h"

namespace {

// FFTW's own buffers and plans: start-up allocations, kept for the process.
struct FFT_PLANS {
  float* time = nullptr;
  fftwf_complex* freq = nullptr;
  fftwf_plan forward = nullptr;
  fftwf_plan inverse = nullptr;
  std::string wisdom_path;  // "" plans by estimate
  bool measured = false;
};

FFT_PLANS plans;

fftwf_plan plan_forward(unsigned flags) {
  return fftwf_plan_dft_r2c_1d(FFT_SIZE, plans.time, plans.freq, flags);
}

fftwf_plan plan_inverse(unsigned flags) {
  return fftwf_plan_dft_c2r_1d(FFT_SIZE, plans.freq, plans.time, flags);
}

// The kept plans when the wisdom holds them; otherwise measured now and the
// wisdom rewritten. Measuring (about 0.4 s) happens once per machine.
void plan_from_wisdom() {
  const std::string& path = plans.wisdom_path;
  // A file that does not parse may have left half its entries behind.
  if (is_file(path) && !fftwf_import_wisdom_from_filename(path.c_str())) fftwf_forget_wisdom();
  plans.forward = plan_forward(FFTW_MEASURE | FFTW_WISDOM_ONLY);
  plans.inverse = plan_inverse(FFTW_MEASURE | FFTW_WISDOM_ONLY);
  plans.measured = true;
  if (plans.forward && plans.inverse) return;

  log_line("measuring the vocoder's transforms for this machine");
  // FFTW_MEASURE overwrites the buffers while planning; nothing is in them yet.
  if (!plans.forward) plans.forward = plan_forward(FFTW_MEASURE);
  if (!plans.inverse) plans.inverse = plan_inverse(FFTW_MEASURE);
  AtomicFile out;
  if (!out.open(path, "w")) {
    log_line("couldn't keep the transform plans in %s", path.c_str());
    return;
  }
  fftwf_export_wisdom_to_file(out.file());
  if (!out.commit()) log_line("couldn't keep the transform plans in %s", path.c_str());
}

}  // namespace

void fft_planning_thread_safe() {
  static std::once_flag once;
  std::call_once(once, [] { fftwf_make_planner_thread_safe(); });
}

void real_fft_keep_wisdom_in(const std::string& wisdom_path) { plans.wisdom_path = wisdom_path; }

bool real_fft_measured() { return plans.measured; }

void real_fft_init() {
  if (plans.forward) return;
  plans.time = fftwf_alloc_real(FFT_SIZE);
  plans.freq = fftwf_alloc_complex(FFT_SIZE / 2 + 1);
  if (!plans.time || !plans.freq) stop_program("couldn't allocate the vocoder's transforms");
  if (plans.wisdom_path.empty()) {
    plans.forward = plan_forward(FFTW_ESTIMATE);
    plans.inverse = plan_inverse(FFTW_ESTIMATE);
  } else {
    plan_from_wisdom();
  }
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

float* real_fft_time() { return plans.time; }
float* real_fft_spectrum() { return &plans.freq[0][0]; }
void real_fft_execute_forward() { fftwf_execute(plans.forward); }
void real_fft_execute_inverse() { fftwf_execute(plans.inverse); }
