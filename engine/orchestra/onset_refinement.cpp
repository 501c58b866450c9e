#include "engine/orchestra/onset_refinement.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int WINDOW_SAMPLES_48K = 2048;  // 43 ms: fine in time, still a semitone apart above 200 Hz
constexpr double STEP_SECS = 0.0025;
// A rise is measured across this span: an attack of a wind or string
// player takes a few tens of milliseconds to build.
constexpr double RISE_SECS = 0.02;
// How far from the warp's estimate an attack is looked for, and how
// strongly nearer attacks are preferred.
constexpr double SEARCH_SECS = 0.1;
constexpr double PRIOR_SECS = 0.08;
constexpr int PARTIALS = 8;
// A rise of the new pitches' energy by this factor (in natural log units)
// is a clear attack.
constexpr double CLEAR_RISE = 2.0;

}  // namespace

OnsetRefiner::OnsetRefiner(const float* audio, size_t num_samples, int rate)
    : audio_(audio), num_samples_(num_samples), rate_(rate) {
  window_ = std::max(256, static_cast<int>(std::lround(WINDOW_SAMPLES_48K * rate / 48000.0)));
  hann_.resize(window_);
  for (int i = 0; i < window_; ++i) hann_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / window_));
  in_ = fftwf_alloc_real(window_);
  fftwf_complex* out = fftwf_alloc_complex(window_ / 2 + 1);
  out_ = out;
  plan_ = fftwf_plan_dft_r2c_1d(window_, in_, out, FFTW_ESTIMATE);
}

OnsetRefiner::~OnsetRefiner() {
  fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
  fftwf_free(static_cast<fftwf_complex*>(out_));
  fftwf_free(in_);
}

void OnsetRefiner::spectrum_at(double centre_secs, std::vector<float>& power) {
  long start = std::lround(centre_secs * rate_) - window_ / 2;
  for (int i = 0; i < window_; ++i) {
    long s = start + i;
    in_[i] = s >= 0 && static_cast<size_t>(s) < num_samples_ ? audio_[s] * hann_[i] : 0.0f;
  }
  fftwf_execute(static_cast<fftwf_plan>(plan_));
  auto* out = static_cast<fftwf_complex*>(out_);
  power.resize(window_ / 2 + 1);
  for (int k = 0; k <= window_ / 2; ++k) power[k] = out[k][0] * out[k][0] + out[k][1] * out[k][1];
}

REFINED_ONSET OnsetRefiner::refine(double estimate_secs, double earliest_secs, double latest_secs,
                                   const std::vector<int>& new_pitches) {
  double from = std::max(earliest_secs, estimate_secs - SEARCH_SECS);
  double to = std::min(latest_secs, estimate_secs + SEARCH_SECS);
  if (to <= from) return {std::clamp(estimate_secs, earliest_secs, std::max(earliest_secs, latest_secs)), 0};

  const int bins = window_ / 2 + 1;
  const double bin_hz = static_cast<double>(rate_) / window_;
  const int rise_steps = static_cast<int>(std::lround(RISE_SECS / STEP_SECS));
  const int first = static_cast<int>(std::floor(from / STEP_SECS)) - rise_steps;
  const int last = static_cast<int>(std::ceil(to / STEP_SECS));
  const int count = last - first + 1;
  std::vector<std::vector<float>> spectra(count), powers(count);
  for (int m = 0; m < count; ++m) {
    spectrum_at((first + m) * STEP_SECS, powers[m]);
    spectra[m].resize(bins);
    for (int k = 0; k < bins; ++k) spectra[m][k] = std::log1p(powers[m][k]);
  }
  // The rise of the whole spectrum at each step.
  std::vector<float> flux(count, 0.0f);
  float top_flux = 1e-6f;
  const int top_bin = std::min(bins - 1, static_cast<int>(5000 / bin_hz));
  for (int m = rise_steps; m < count; ++m) {
    for (int k = 1; k <= top_bin; ++k) flux[m] += std::max(0.0f, spectra[m][k] - spectra[m - rise_steps][k]);
    top_flux = std::max(top_flux, flux[m]);
  }

  // Each new pitch's own attack: where the energy near its partials (a
  // quarter tone either side) rises fastest. Their median is the onset,
  // as the voices of a chord are each a noisy reading of one beat.
  std::vector<double> attack_secs;
  std::vector<float> attack_sureness;
  std::vector<float> weight(bins), level(count), rise(count);
  std::vector<int> near_partials;
  for (int p : new_pitches) {
    std::fill(weight.begin(), weight.end(), 0.0f);
    near_partials.clear();
    double f0 = 440.0 * std::pow(2.0, (p - 69) / 12.0);
    for (int h = 1; h <= PARTIALS && f0 * h < 6000; ++h) {
      int lo = static_cast<int>(std::floor(f0 * h * 0.9715 / bin_hz));
      int hi = static_cast<int>(std::ceil(f0 * h * 1.0293 / bin_hz));
      for (int k = std::max(1, lo); k <= std::min(bins - 1, hi); ++k) {
        if (weight[k] == 0) near_partials.push_back(k);
        weight[k] = std::max(weight[k], 1.0f / h);
      }
    }
    for (int m = 0; m < count; ++m) {
      double e = 0;
      for (int k : near_partials) e += weight[k] * powers[m][k];
      level[m] = static_cast<float>(std::log1p(e));
    }
    float top_rise = 1e-6f;
    for (int m = rise_steps; m < count; ++m) {
      rise[m] = std::max(0.0f, level[m] - level[m - rise_steps]);
      top_rise = std::max(top_rise, rise[m]);
    }
    int best = -1;
    double best_score = -1;
    for (int m = rise_steps; m < count; ++m) {
      // The rise across [t - RISE, t] is largest when the attack sits in
      // its middle.
      double secs = (first + m) * STEP_SECS - RISE_SECS / 2;
      if (secs < from || secs > to) continue;
      double d = (secs - estimate_secs) / PRIOR_SECS;
      double score = (rise[m] / top_rise + 0.5 * flux[m] / top_flux) * std::exp(-0.5 * d * d);
      if (score > best_score) best_score = score, best = m;
    }
    if (best < 0) continue;
    attack_secs.push_back((first + best) * STEP_SECS - RISE_SECS / 2);
    attack_sureness.push_back(static_cast<float>(std::clamp(rise[best] / CLEAR_RISE, 0.0, 1.0)));
  }
  if (attack_secs.empty()) return {std::clamp(estimate_secs, from, to), 0};
  std::vector<double> sorted = attack_secs;
  std::sort(sorted.begin(), sorted.end());
  std::sort(attack_sureness.begin(), attack_sureness.end());
  size_t n = sorted.size();
  REFINED_ONSET r;
  r.audio_secs = n % 2 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
  r.sureness = attack_sureness[n / 2];
  return r;
}
