// The orchestra's attacks through the vocoder when their note times are
// known: a sharp attack keeps its rise time and its moment at 0.8 and 1.25,
// without a click; a held tone keeps its pitch and level while the read
// position is steered between the note times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/attack_path.h"
#include "engine/audio/phase_vocoder.h"
#include "tests/audio/vocoder_fixture.h"

namespace {

constexpr double SR = 48000;
constexpr size_t HOP = VOCODER_HOP;

// Plucked notes: six harmonics rising in 1 ms, then decaying (time constant
// 0.25 s), one every 0.6 s from 1 s.
const std::vector<float> NOTE_SECS = {1.0f, 1.6f, 2.2f, 2.8f, 3.4f};
const double NOTE_HZ[] = {196.0, 261.6, 329.6, 246.9, 220.0};

TestRecording plucked_recording() {
  TestRecording r;
  r.samples.resize(static_cast<size_t>(5 * SR));
  for (size_t i = 0; i < r.samples.size(); ++i) {
    const double t = i / SR;
    double v = 0;
    for (size_t n = 0; n < NOTE_SECS.size(); ++n) {
      const double age = t - NOTE_SECS[n];
      if (age < 0 || age > 0.6) continue;
      const double envelope = std::min(1.0, age / 0.001) * std::exp(-age / 0.25);
      for (int h = 1; h <= 6; ++h) v += envelope * 0.06 / h * std::sin(2 * M_PI * NOTE_HZ[n] * h * age);
    }
    r.samples[i] = static_cast<int16_t>(std::lround(v * 65536));
  }
  r.finish();
  return r;
}

// Mean square over [a, b) seconds.
double energy(const std::vector<float>& x, double a, double b) {
  const size_t i0 = static_cast<size_t>(std::max(0.0, a * SR)), i1 = std::min(x.size(), static_cast<size_t>(b * SR));
  double sum = 0;
  for (size_t i = i0; i < i1; ++i) sum += double(x[i]) * x[i];
  return i1 > i0 ? sum / double(i1 - i0) : 0;
}

struct Attack {
  double rise_secs;  // 10 % to 90 % of the 5 ms energy envelope's rise
  double half_secs;  // where it passes 50 %
};

// The attack near `near`: from the level 60 to 40 ms before it to the peak
// of the energy over 5 ms (a period of the lowest note, so that the
// envelope does not follow the waveform) from 10 ms before to 20 ms after.
Attack attack_near(const std::vector<float>& x, double near) {
  const auto env = [&](double t) { return energy(x, t - 0.0025, t + 0.0025); };
  const double step = 1 / SR * 4;
  double peak = 0, peak_at = near;
  for (double t = near - 0.01; t < near + 0.02; t += step)
    if (env(t) > peak) peak = env(t), peak_at = t;
  const double floor = energy(x, near - 0.06, near - 0.04);
  const auto back_to = [&](double share) {
    double t = peak_at;
    while (t > near - 0.06 && env(t) >= floor + share * (peak - floor)) t -= step;
    return t;
  };
  return {back_to(0.9) - back_to(0.1), back_to(0.5)};
}

double largest_jump(const std::vector<float>& x, size_t from) {
  double most = 0;
  for (size_t i = from + 1; i < x.size(); ++i) most = std::max(most, double(std::fabs(x[i] - x[i - 1])));
  return most;
}

}  // namespace

// At 0.8 and 1.25 every attack rises within 4 ms of the original's rise time
// (4 to 8 ms on this envelope; stretched like the rest, 10 to 40), is heard
// where the rate control expects it (T / rate plus the vocoder's delay,
// within 3 ms), and no sample steps further than the original's largest
// step at the output's level (0.75) plus 5 %.
TEST(Attacks, KeepTheirRiseTimeAndMomentWithoutAClick) {
  const TestRecording recording = plucked_recording();
  std::vector<float> original(recording.samples.size());
  for (size_t i = 0; i < original.size(); ++i) original[i] = recording.samples[i] / 65536.0f;
  const std::vector<float> times = attack_times_from(NOTE_SECS.data(), static_cast<int32_t>(NOTE_SECS.size()));
  TestRecording with_notes = recording;
  with_notes.source.attack_secs = times.data();
  with_notes.source.num_attacks = static_cast<int32_t>(times.size());

  const double original_jump = largest_jump(original, 0);
  for (float rate : {0.8f, 1.25f}) {
    SCOPED_TRACE(testing::Message() << "rate " << rate);
    CapturedOutput out;
    prepare_vocoder(with_notes.source, &out, rate);
    render_hops(static_cast<int>(4.2 / rate / HOP_SECS));
    EXPECT_LE(largest_jump(out.samples, 8 * HOP), 1.05 * 0.75 * original_jump);
    for (float note : NOTE_SECS) {
      SCOPED_TRACE(testing::Message() << "note at " << note << " s");
      const Attack before = attack_near(original, note);
      const double heard = note / rate + vocoder_delay_secs(rate);
      const Attack after = attack_near(out.samples, heard);
      EXPECT_NEAR(after.rise_secs, before.rise_secs, 0.004);
      EXPECT_NEAR(after.half_secs, heard + (before.half_secs - note), 0.003);
    }
  }
}

// A 440 Hz tone with note times every 0.5 s (the read position goes at rate 1
// around each and is steered between them): after the first four hops its
// frequency is within 0.05 % of 440 Hz and every hop's amplitude within 3 %
// of 0.75 of the recording's, at 0.8 and 1.25.
TEST(Attacks, AHeldToneKeepsItsPitchAndLevelThroughNoteTimes) {
  TestRecording recording = sine_recording(440, 0.2, 12);
  std::vector<float> notes;
  for (float t = 0.5f; t < 11; t += 0.5f) notes.push_back(t);
  recording.source.attack_secs = notes.data();
  recording.source.num_attacks = static_cast<int32_t>(notes.size());
  for (float rate : {0.8f, 1.25f}) {
    SCOPED_TRACE(testing::Message() << "rate " << rate);
    CapturedOutput out;
    prepare_vocoder(recording.source, &out, rate, 1.0f);
    render_hops(300);
    const auto& y = out.samples;
    EXPECT_NEAR(measured_hz(y, 8 * HOP, y.size()), 440, 0.22);
    for (size_t hop = 8; hop < 300; ++hop)
      ASSERT_NEAR(measured_amplitude(y, hop * HOP, (hop + 1) * HOP), 0.75 * 0.2, 0.03 * 0.75 * 0.2) << "hop " << hop;
  }
}
