// The vocoder against analytic answers: a steady sine keeps its frequency
// and comes out at 0.75 of its level; stretching changes only durations;
// tuning moves the pitch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/phase_vocoder.h"
#include "engine/core/stop.h"
#include "tests/audio/vocoder_fixture.h"
#include "tests/support/test_support.h"

namespace {

constexpr double AMPLITUDE = 0.2;  // engine units: 40 % of full scale
constexpr size_t HOP = VOCODER_HOP;

}  // namespace

// The phase-locked rule at 0.5, 1 and 2, the plain rule at 0.2: after the
// first four hops have filled the overlap, the sine's frequency within 0.05 %
// and its amplitude at 0.75 within 1 %, steady hop by hop.
TEST(PhaseVocoder, KeepsASteadySinesFrequencyAtAnyRate) {
  const TestRecording recording = sine_recording(440, AMPLITUDE, 12);
  for (float rate : {1.0f, 0.5f, 2.0f, 0.2f}) {
    SCOPED_TRACE(testing::Message() << "rate " << rate);
    CapturedOutput out;
    prepare_vocoder(recording.source, &out, rate, 1.0f);
    render_hops(200);
    const auto& y = out.samples;
    EXPECT_NEAR(measured_hz(y, 8 * HOP, y.size()), 440, 0.22);
    EXPECT_NEAR(measured_amplitude(y, 8 * HOP, y.size()), 0.75 * AMPLITUDE, 0.01 * 0.75 * AMPLITUDE);
    for (size_t hop = 8; hop < 200; ++hop)
      ASSERT_NEAR(measured_amplitude(y, hop * HOP, (hop + 1) * HOP), 0.75 * AMPLITUDE, 0.03 * 0.75 * AMPLITUDE)
          << "hop " << hop;
  }
}

TEST(PhaseVocoder, AHigherTuningRaisesThePitchByTheSameRatio) {
  const TestRecording recording = sine_recording(440, AMPLITUDE, 12);
  CapturedOutput out;
  prepare_vocoder(recording.source, &out, 1.0f, 1.0f, 466.16f);  // a semitone up
  render_hops(200);
  EXPECT_NEAR(measured_hz(out.samples, 8 * HOP, out.samples.size()), 466.16, 0.25);
  EXPECT_NEAR(measured_amplitude(out.samples, 8 * HOP, out.samples.size()), 0.75 * AMPLITUDE,
              0.02 * 0.75 * AMPLITUDE);
}

// A 2 s tone burst lasts 2 / rate seconds in the output, to within two hops.
TEST(PhaseVocoder, StretchesDurationsByTheRate) {
  const TestRecording recording = sine_recording(440, AMPLITUDE, 12, 1.0, 3.0);
  for (float rate : {0.5f, 1.0f, 2.0f}) {
    SCOPED_TRACE(testing::Message() << "rate " << rate);
    CapturedOutput out;
    prepare_vocoder(recording.source, &out, rate);
    render_hops(static_cast<int>(4.0 / rate / HOP_SECS) + 20);
    int loud_hops = 0;
    for (size_t hop = 0; hop + 1 < out.samples.size() / HOP; ++hop)
      loud_hops += rms(out.samples, hop * HOP, (hop + 1) * HOP) > 0.5 * 0.75 * AMPLITUDE / std::sqrt(2.0);
    EXPECT_NEAR(loud_hops * HOP_SECS, 2.0 / rate, 2 * HOP_SECS);
  }
}

// Stopped from a cold start, the plain rule repeats the same pair of frames
// with advancing phase: the sine goes on at its frequency and full level.
TEST(PhaseVocoder, AtRateZeroHoldsASteadySoundNotSilence) {
  const TestRecording recording = sine_recording(440, AMPLITUDE, 4);
  CapturedOutput out;
  prepare_vocoder(recording.source, &out, 0.0f, 2.0f);
  render_hops(300);
  const auto& y = out.samples;
  EXPECT_NEAR(measured_hz(y, 8 * HOP, y.size()), 440, 0.22);
  const double level = measured_amplitude(y, 8 * HOP, y.size());
  EXPECT_NEAR(level, 0.75 * AMPLITUDE, 0.02 * 0.75 * AMPLITUDE);
  for (size_t hop = 8; hop < 300; ++hop)
    ASSERT_NEAR(measured_amplitude(y, hop * HOP, (hop + 1) * HOP), level, 0.05 * level) << "hop " << hop;
  EXPECT_FLOAT_EQ(vocoder.orchestra_time, 2.0f);
}

// Which rule runs, and where the recording is read, at the boundaries.
TEST(PhaseVocoder, ChoosesTheRuleAndPositionAtTheBoundaries) {
  const TestRecording recording = sine_recording(440, AMPLITUDE, 3);  // 140 hops
  const float end_hops = recording.source.num_hops - END_MARGIN_HOPS;
  struct Case {
    float rate, start_hops;
    bool locked;
    float position_hops;
  } cases[] = {
      {0.3f, 50, true, 50.3f},          // exactly 0.3 is normal playback
      {0.29f, 50, false, 50.29f},
      {1.0f, 0, true, 4.0f},            // the locked rule needs four hops behind it
      {0.1f, 0, false, 0.1f},           // the plain rule does not
      {1.0f, end_hops - 1, true, end_hops},  // the end margin holds
      {1.0f, end_hops + 50, true, end_hops},
      {0.0f, end_hops + 0.5f, false, end_hops},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate << " from hop " << c.start_hops);
    CapturedOutput out;
    prepare_vocoder(recording.source, &out, c.rate, c.start_hops * HOP_SECS);
    render_one_hop();
    EXPECT_EQ(vocoder.last_phase_locked.load(), c.locked);
    EXPECT_NEAR(vocoder.last_position_hops.load(), c.position_hops, 1e-3);
  }
}

// ".voc" frames of one partial at bin 101 whose phase turns a quarter per hop,
// as a steady 1183.6 Hz sine does: the synthesis window alone overlaps to 2,
// so the sine comes out at twice the stored magnitude under either rule.
TEST(PhaseVocoder, PlaysVocFramesAsTheSineTheyDescribe) {
  constexpr int BIN = 101;
  constexpr float MAG = 0.05f;
  constexpr int FRAMES = 300;
  std::vector<VOC_BIN> voc(FRAMES * VOC_BINS, VOC_BIN{0, 0});
  for (int i = 0; i < FRAMES; ++i)
    voc[i * VOC_BINS + BIN] = VOC_BIN{MAG, static_cast<float>(std::remainder(i * M_PI / 2, 2 * M_PI))};
  ORCHESTRA_SOURCE source;
  source.voc_frames = voc.data();
  source.num_hops = FRAMES;
  for (float rate : {1.0f, 0.2f}) {
    SCOPED_TRACE(testing::Message() << "rate " << rate);
    CapturedOutput out;
    prepare_vocoder(source, &out, rate, 10 * HOP_SECS);
    render_hops(100);
    EXPECT_NEAR(measured_hz(out.samples, 8 * HOP, out.samples.size()), BIN * 48000.0 / 4096, 0.5);
    EXPECT_NEAR(measured_amplitude(out.samples, 8 * HOP, out.samples.size()), 2 * MAG, 0.01 * 2 * MAG);
  }
}

TEST(PhaseVocoder, StopsWhenTheTuningNeedsMoreThanOneRead) {
  const TestRecording recording = sine_recording(440, AMPLITUDE, 2);
  CapturedOutput out;
  prepare_vocoder(recording.source, &out, 1.0f, 0.5f, 710.0f);
  EXPECT_EQ(stop_message(render_one_hop), "too many samples here")
      << "rendered with an analysis wider than its buffer";
}

// Gain, the output ring and the 16-bit hop: half gain gives half level, and a
// reset leaves nothing of the previous sound.
TEST(PhaseVocoder, ScalesByTheGainAndForgetsEverythingOnReset) {
  const TestRecording recording = sine_recording(440, AMPLITUDE, 6);
  CapturedOutput out;
  prepare_vocoder(recording.source, &out, 1.0f, 1.0f);
  vocoder.gain = 0.5f;
  render_hops(40);
  EXPECT_NEAR(measured_amplitude(out.samples, 8 * HOP, out.samples.size()), 0.5 * 0.75 * AMPLITUDE,
              0.01 * 0.75 * AMPLITUDE);

  vocoder_reset();
  EXPECT_EQ(output_time(), 0.0f);
  vocoder.gain = 0;  // silent output must then be exactly silent
  out.samples.clear();
  render_hops(4);
  for (float v : out.samples) ASSERT_EQ(v, 0.0f);
}

// A tap is read as x x 4096 / 48000 s; from 0.1 s before it to 0.4 s after,
// the previous frames are played again rather than a fresh analysis of the attack.
TEST(PhaseVocoder, ReusesThePreviousFramesNearATap) {
  TestRecording recording = sine_recording(440, AMPLITUDE, 6);
  recording.source.num_taps = 1;
  recording.source.tap_secs[0] = 1.0f;
  const float hops_per_sec = 48000.0f / 4096;
  struct Case {
    float secs;
    bool near;
  } cases[] = {{0.85f, false}, {0.91f, true}, {1.0f, true}, {1.39f, true}, {1.45f, false}};
  for (const Case& c : cases) EXPECT_EQ(near_tap(recording.source, c.secs * hops_per_sec), c.near) << c.secs;

  CapturedOutput out;
  prepare_vocoder(recording.source, &out, 1.0f, (1.0f * hops_per_sec - 1) * HOP_SECS);
  std::vector<float> kept(vocoder.frame_a.phase, vocoder.frame_a.phase + FFT_BINS);
  render_one_hop();
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), vocoder.frame_a.phase));
  vocoder.orchestra_time = 2.0f * hops_per_sec * HOP_SECS;  // 2 s: well past the tap
  render_one_hop();
  EXPECT_FALSE(std::equal(kept.begin(), kept.end(), vocoder.frame_a.phase));
}
