// Test recordings for the vocoder and what comes out of it.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/audio/orchestra_source.h"
#include "engine/audio/phase_vocoder.h"

// A mono 48 kHz recording held for the life of the fixture.
struct TestRecording {
  std::vector<int16_t> samples;
  ORCHESTRA_SOURCE source;

  void finish() {
    source.samples = samples.data();
    source.num_samples = static_cast<int64_t>(samples.size());
    source.num_hops = static_cast<int32_t>(samples.size() / 1024);
  }
};

// amplitude in engine units (full scale 0.5); the sine sounds from on_secs to off_secs.
inline TestRecording sine_recording(double hz, double amplitude, double secs, double on_secs = 0,
                                    double off_secs = 1e9) {
  TestRecording r;
  r.samples.resize(static_cast<size_t>(secs * 48000));
  for (size_t i = 0; i < r.samples.size(); ++i) {
    const double t = i / 48000.0;
    const double v = (t >= on_secs && t < off_secs) ? amplitude * std::sin(2 * M_PI * hz * t) : 0;
    r.samples[i] = static_cast<int16_t>(std::lround(v * 65536));
  }
  r.finish();
  return r;
}

// Collects the hops the vocoder sends out, as engine floats.
struct CapturedOutput {
  std::vector<float> samples;
  HOP_SINK sink() {
    return HOP_SINK{this, [](void* self, const int16_t* hop, int n) {
                      auto* out = static_cast<CapturedOutput*>(self);
                      for (int i = 0; i < n; ++i) out->samples.push_back(hop[i] / 65536.0f);
                    }};
  }
};

// Vocoder ready to play `source` from orchestra time `start_secs`.
inline void prepare_vocoder(const ORCHESTRA_SOURCE& source, CapturedOutput* out, float rate,
                            float start_secs = 0, float tuning = 440) {
  vocoder_init();
  vocoder_reset();
  vocoder_set_source(&source);
  vocoder_set_sink(out->sink());
  vocoder.gain = 1;
  vocoder.tuning = tuning;
  vocoder.rate = rate;
  vocoder.orchestra_time = start_secs;
}

inline void render_hops(int hops) {
  for (int i = 0; i < hops; ++i) render_one_hop();
}

// Frequency from upward zero crossings (interpolated) over [begin, end).
inline double measured_hz(const std::vector<float>& x, size_t begin, size_t end) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = begin + 1; i < end; ++i) {
    if (x[i - 1] < 0 && x[i] >= 0) {
      const double at = (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  return crossings > 1 ? (crossings - 1) * 48000.0 / (last - first) : 0;
}

inline double rms(const std::vector<float>& x, size_t begin, size_t end) {
  double sum = 0;
  for (size_t i = begin; i < end; ++i) sum += double(x[i]) * x[i];
  return std::sqrt(sum / double(end - begin));
}

// A sine's amplitude from its RMS.
inline double measured_amplitude(const std::vector<float>& x, size_t begin, size_t end) {
  return rms(x, begin, end) * std::sqrt(2.0);
}
