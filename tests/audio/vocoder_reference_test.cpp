// The vocoder's hop against a plain reading of its rules: scalar loops, the C
// library's trigonometry in double precision, the same transforms. The hop is
// vectorised and takes shortcuts (frames computed only where the rule reads
// them, passes folded together); none of that may change the sound by more
// than one 16-bit step, at any rate, either phase rule, a tuning, or a tap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/audio/audio_format.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/audio/real_fft.h"
#include "tests/audio/vocoder_fixture.h"

namespace {

struct PlainFrame {
  std::vector<float> mag = std::vector<float>(FFT_BINS), phase = std::vector<float>(FFT_BINS);
};

// The vocoder as its rules read, one hop at a time.
class PlainVocoder {
 public:
  PlainVocoder(const ORCHESTRA_SOURCE& source, float rate, float tuning, float start_secs)
      : source_(source), rate_(rate), tuning_(tuning), time_(start_secs) {
    for (int i = 0; i < FFT_SIZE; ++i) window_[i] = (std::cos(6.28318f * (i - 2048) / 4096.0f) + 1.0f) / 2.0f;
  }

  void render(std::vector<int16_t>* out) {
    time_ += rate_ * HOP_SECS;
    float x = time_ / HOP_SECS;
    const int end = source_.num_hops - END_MARGIN_HOPS;
    if (static_cast<int>(x) >= end) x = static_cast<float>(end);
    const bool locked = rate_ >= PHASE_LOCK_MIN_RATE;
    if (locked && x < PHASE_LOCK_MIN_HOPS) x = PHASE_LOCK_MIN_HOPS;

    const int q = static_cast<int>(x);
    float wa = 1 - (x - q), wb = x - q;
    if (!near_a_tap(x)) {
      analyse(x);
      if (locked) wa = 1, wb = 0;
    }
    std::vector<float> m(FFT_BINS);
    for (int k = 0; k < FFT_BINS; ++k) m[k] = wa * a_.mag[k] + wb * b_.mag[k];

    std::vector<double> sounding(FFT_BINS);
    if (locked) {
      std::vector<int> peaks;
      for (int k = 2; k <= FFT_BINS - 3; ++k)
        if (m[k - 2] <= m[k] && m[k - 1] <= m[k] && m[k + 1] <= m[k] && m[k + 2] <= m[k]) peaks.push_back(k);
      std::vector<double> next = syn_;
      for (size_t i = 0; i < peaks.size(); ++i) {
        const int p = peaks[i];
        const int begin = i == 0 ? 1 : (peaks[i - 1] + p) / 2;
        const int stop = i + 1 == peaks.size() ? FFT_BINS : (p + peaks[i + 1]) / 2;
        for (int k = begin; k < stop; ++k) next[k] = b_.phase[k] + (syn_[p] - a_.phase[p]);
      }
      syn_ = next;
      sounding = syn_;
    } else {
      if (cold_)
        for (int k = 0; k < FFT_BINS; ++k) syn_[k] = a_.phase[k];
      sounding = syn_;
      for (int k = 1; k < FFT_BINS; ++k) syn_[k] += b_.phase[k] - a_.phase[k];
    }
    cold_ = false;

    std::vector<float> re(FFT_BINS), im(FFT_BINS), y(FFT_SIZE);
    for (int k = 1; k < FFT_BINS; ++k) {
      re[k] = static_cast<float>(m[k] * std::sin(sounding[k]));
      im[k] = static_cast<float>(m[k] * std::cos(sounding[k]));
    }
    re[0] = m[0];
    im[0] = 0;
    real_fft_inverse(re.data(), im.data(), y.data());
    for (int i = 0; i < FFT_SIZE; ++i) ring_[(hop_ * 1024 + i) % FFT_SIZE] += window_[i] * y[i];
    for (int i = 0; i < VOCODER_HOP; ++i) {
      float& cell = ring_[(hop_ % 4) * 1024 + i];
      out->push_back(float_to_sample(cell));
      cell = 0;
    }
    ++hop_;
  }

 private:
  bool near_a_tap(float x) const {
    const float secs = x * 4096.0f / 48000.0f;
    for (int i = 0; i < source_.num_taps; ++i)
      if (secs >= source_.tap_secs[i] - 0.1f && secs <= source_.tap_secs[i] + 0.4f) return true;
    return false;
  }

  void analyse(float x) {
    const float step = tuning_ / 440.0f;
    const int n = static_cast<int>(5121 * step + 1);
    const int64_t start = static_cast<int64_t>((double(x) + 1) * 1024 - 4096);
    std::vector<float> raw(n), resampled(ANALYSIS_SPAN);
    for (int i = 0; i < n; ++i) {
      const int64_t s = start + i;
      raw[i] = s >= 0 && s < source_.num_samples ? sample_to_float(source_.samples[s]) : 0.0f;
    }
    for (int i = 0; i < ANALYSIS_SPAN; ++i) {
      const float at = i * step;
      const int j = static_cast<int>(at);
      resampled[i] = step == 1.0f ? raw[i] : raw[j] + (at - j) * (raw[j + 1] - raw[j]);
    }
    polar(resampled.data(), &a_);
    polar(resampled.data() + 1024, &b_);
  }

  void polar(const float* samples, PlainFrame* frame) const {
    std::vector<float> windowed(FFT_SIZE), re(FFT_BINS), im(FFT_BINS);
    for (int j = 0; j < FFT_SIZE; ++j) windowed[j] = samples[j] * window_[j];
    real_fft_forward(windowed.data(), re.data(), im.data());
    for (int k = 0; k < FFT_BINS; ++k) {
      frame->mag[k] = static_cast<float>(std::hypot(double(re[k]), double(im[k])) / FFT_SIZE);
      frame->phase[k] = static_cast<float>(std::atan2(double(re[k]), double(im[k])));
    }
    frame->mag[0] = re[0] / FFT_SIZE;
    frame->phase[0] = 0;
  }

  const ORCHESTRA_SOURCE& source_;
  float rate_, tuning_, time_;
  int hop_ = 0;
  bool cold_ = true;
  float window_[FFT_SIZE];
  float ring_[FFT_SIZE] = {};
  std::vector<double> syn_ = std::vector<double>(FFT_BINS, 0.0);
  PlainFrame a_, b_;
};

// Something like an orchestra: a chord whose notes swell and drift in pitch,
// a new chord with an attack at 2 s, and a little noise under it all.
TestRecording orchestra_like(double secs) {
  TestRecording r;
  r.samples.resize(static_cast<size_t>(secs * 48000));
  uint32_t noise = 7;
  for (size_t i = 0; i < r.samples.size(); ++i) {
    const double t = i / 48000.0;
    double v = 0;
    const double first[] = {196.0, 293.7, 392.0, 493.9}, second[] = {220.0, 329.6, 440.0, 554.4};
    const double* chord = t < 2 ? first : second;
    const double since = t < 2 ? t : t - 2;
    for (int n = 0; n < 4; ++n) {
      const double hz = chord[n] * (1 + 0.003 * std::sin(2 * M_PI * 5.5 * t + n));
      v += 0.05 * (1 - std::exp(-since * 30)) * (0.6 + 0.4 * std::sin(2 * M_PI * 0.7 * t + n)) *
           std::sin(2 * M_PI * hz * t + n);
    }
    noise = noise * 1664525u + 1013904223u;
    v += 0.002 * (int32_t(noise) / 2147483648.0);
    r.samples[i] = static_cast<int16_t>(std::lround(v * 65536));
  }
  r.finish();
  return r;
}

}  // namespace

TEST(VocoderHop, StaysWithinOneStepOfThePlainRules) {
  real_fft_init();
  TestRecording recording = orchestra_like(5);
  struct Case {
    float rate, tuning, start_secs;
    bool tap;
  } cases[] = {
      {1.0f, 440, 0.5f, false}, {0.8f, 440, 0.5f, false}, {1.25f, 440, 0.5f, false},
      {2.7f, 440, 0.0f, false},   // from the start: the position is raised to 4 hops
      {0.2f, 440, 1.5f, false},   // the plain rule
      {0.0f, 440, 1.0f, false},   // stopped: the plain rule repeats a pair of frames
      {1.0f, 452, 0.5f, false},   // resampled for the tuning
      {1.0f, 440, 1.5f, true},    // frames reused near a tap, then fresh again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate << " tuning " << c.tuning << " tap " << c.tap);
    recording.source.num_taps = c.tap ? 1 : 0;
    recording.source.tap_secs[0] = 2.0f * 4;  // positions are read at four times their time
    CapturedOutput out;
    prepare_vocoder(recording.source, &out, c.rate, c.start_secs, c.tuning);
    PlainVocoder plain(recording.source, c.rate, c.tuning, c.start_secs);
    std::vector<int16_t> expected;
    for (int hop = 0; hop < 120; ++hop) {
      render_one_hop();
      plain.render(&expected);
    }
    ASSERT_EQ(out.samples.size(), expected.size());
    int worst = 0;
    size_t worst_at = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      const int d = std::abs(static_cast<int>(std::lround(out.samples[i] * 65536)) - expected[i]);
      if (d > worst) worst = d, worst_at = i;
    }
    EXPECT_LE(worst, 1) << "at sample " << worst_at << " (hop " << worst_at / 1024 << ")";
  }
}
