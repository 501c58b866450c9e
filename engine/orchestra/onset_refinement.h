// One onset placed on its own attack: near where the warp put it, the
// moment the energy of the onset's new pitches (and their partials) rises
// fastest, helped by the rise of the whole spectrum.
#pragma once

#include <cstddef>
#include <vector>

struct REFINED_ONSET {
  double audio_secs = 0;
  float sureness = 0;  // 0 to 1: how far the rise stands out
};

class OnsetRefiner {
 public:
  OnsetRefiner(const float* audio, size_t num_samples, int rate);
  ~OnsetRefiner();
  OnsetRefiner(const OnsetRefiner&) = delete;
  OnsetRefiner& operator=(const OnsetRefiner&) = delete;

  // The attack nearest `estimate_secs` within [earliest_secs, latest_secs].
  REFINED_ONSET refine(double estimate_secs, double earliest_secs, double latest_secs,
                       const std::vector<int>& new_pitches);

 private:
  void spectrum_at(double centre_secs, std::vector<float>& power);

  const float* audio_;
  size_t num_samples_;
  int rate_;
  int window_;
  std::vector<float> hann_;
  float* in_;
  void* out_;  // fftwf_complex*
  void* plan_; // fftwf_plan
};
