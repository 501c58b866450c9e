// Frames, spectra and features against analytic results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/listening/background.h"
#include "engine/listening/features.h"
#include "engine/listening/front_end.h"
#include "engine/listening/signals.h"
#include "engine/listening/spectrum.h"
#include "engine/listening/tokens.h"
#include "tests/listening/listening_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Each test starts from listening_setup() alone. A test that needs the front end fresh partway
// through calls front_end_reset() itself, as the bang test does before its second signal.
class Frames : public ::testing::Test {
 protected:
  void SetUp() override { listening_setup(); }
};

// sum_i w_i e^(-2 pi i k n / 1024): the window's own transform at bin k.
std::complex<double> window_transform(int k) {
  // Only the WINDOW_SAMPLES window samples are summed, against an FFT_LEN-point kernel, so k = 0
  // gives the plain sum of the window. The tests below build their expected powers from these
  // exact sums rather than from a closed form for the window.
  std::complex<double> sum = 0;
  for (int n = 0; n < WINDOW_SAMPLES; ++n)
    sum += static_cast<double>(analysis_window()[n]) * std::polar(1.0, -2 * M_PI * k * n / FFT_LEN);
  return sum;
}

}  // namespace

TEST(Tokens, GridConversions) {
  // One frame is 32 ms, 256 samples at the 8 kHz rate, and secs_to_frames is its inverse, so one
  // second is 31.25 frames. The report time of token 0 is given in those 8 kHz samples, and token
  // 2^24 must report the same seconds as token 0.
  EXPECT_DOUBLE_EQ(frames_to_secs(1), 0.032);
  EXPECT_DOUBLE_EQ(frames_to_secs(2.5), 0.08);
  EXPECT_DOUBLE_EQ(secs_to_frames(1.0), 31.25);
  EXPECT_DOUBLE_EQ(token_report_secs(0), 368.0 / 8000);
  EXPECT_DOUBLE_EQ(token_report_secs(int64_t{1} << 24), token_report_secs(0));
}

// At 8000 / 1024 = 7.8125 Hz a bin, 1000 Hz falls exactly on bin 128. Comparing the power with the
// exact windowed transform means any change of window shape or scaling moves the ratio off 1 by
// more than 1e-4.
TEST_F(Frames, ToneOf1000HzPeaksAtBin128WithTheWindowedAmplitude) {
  const double amplitude = 8000;  // samples; 8000 / 65536 as a real
  auto tone = render_tone(1000, 1.0, amplitude);
  set_listening_signals(tone.data(), nullptr, tone.size());
  load_frame(10);
  float power[NUM_BINS];
  frame_spectrum(front_end.solo_frame, power);
  EXPECT_EQ(std::max_element(power, power + NUM_BINS) - power, 128);
  // A sin(2 pi 128 n / 1024) windowed: X(128) = A/2i (W(0) - W(256)).
  double a = amplitude / 65536;
  double expected = std::norm(a / 2 * (window_transform(0) - window_transform(256)));
  EXPECT_NEAR(power[128] / expected, 1.0, 1e-4);
}

TEST_F(Frames, TokensZeroAndOneAnalyseTheSameSamples) {
  auto tone = render_tone(440, 0.5, 5000, 4);
  set_listening_signals(tone.data(), tone.data(), tone.size());
  // Frames 0 and 1 must hold identical samples and frame 2 different ones. Any change to where a
  // token's window starts fails here first.
  load_frame(0);
  std::vector<float> first(front_end.solo_frame, front_end.solo_frame + WINDOW_SAMPLES);
  load_frame(1);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), front_end.solo_frame));
  load_frame(2);
  EXPECT_FALSE(std::equal(first.begin(), first.end(), front_end.solo_frame));
}

TEST_F(Frames, DcOffsetLeavesTheSoloSpectrumButShowsInTheOrchestraSpectrum) {
  std::vector<int16_t> offset(4096, 3000);
  set_listening_signals(offset.data(), offset.data(), offset.size());
  // A constant solo signal must give exactly zero in every bin, so the solo spectrum ignores a
  // constant. The orchestra spectrum, updated from the same frame, keeps it at bin 0.
  load_frame(3);
  frame_spectrum(front_end.solo_frame, front_end.spectrum);
  for (float p : front_end.spectrum) ASSERT_EQ(p, 0.0f);
  update_orchestra_spectrum();
  // A constant c through the window: bin 0 holds (c W(0))^2; by Parseval
  // bins 0-511 hold (1024 c^2 sum w^2 + |X0|^2 - |X512|^2) / 2.
  double c = 3000.0 / 65536, squares = 0;
  for (int n = 0; n < WINDOW_SAMPLES; ++n) squares += std::pow(c * analysis_window()[n], 2);
  double x0 = std::norm(c * window_transform(0)), x512 = std::norm(c * window_transform(512));
  // The full 1024-bin Parseval sum counts bins 1-511 twice, through their mirror images, and bins
  // 0 and 512 once. Halving it, then adding X0 and taking away X512, leaves bins 0-511 each once.
  double total = (FFT_LEN * squares + x0 - x512) / 2;
  // The expected value is bin 0's share of the total, so the orchestra spectrum is compared as a
  // normalised distribution. The factor 0.25 stands as the test writes it.
  EXPECT_NEAR(front_end.orchestra[0], 0.25 * x0 / total, 1e-5);
  EXPECT_EQ(
      std::max_element(front_end.orchestra, front_end.orchestra + NUM_BINS) - front_end.orchestra,
      0);
}

TEST_F(Frames, SilentReferenceDrawsTheOrchestraSpectrumToUniform) {
  std::vector<int16_t> silence(8192, 0);
  set_listening_signals(silence.data(), silence.data(), silence.size());
  // update_orchestra_spectrum runs once per token, after load_frame. With a silent reference,
  // thirty tokens must leave every bin within 1e-6 of 1/NUM_BINS, so the spectrum falls back to
  // flat rather than to zero.
  for (int t = 0; t < 30; ++t) {
    load_frame(t);
    update_orchestra_spectrum();
  }
  for (float p : front_end.orchestra) ASSERT_NEAR(p, 1.0 / NUM_BINS, 1e-6);
}

TEST_F(Frames, EnergyFeatureIsWindowEnergyAndHighBand) {
  const double a = 6000;
  float values[2];
  struct Case {
    double freq;
    bool high;
  };
  for (Case c : {Case{1000, false}, Case{3000, true}}) {
    auto tone = render_tone(c.freq, 0.5, a);
    set_listening_signals(tone.data(), nullptr, tone.size());
    load_frame(5);
    frame_spectrum(front_end.solo_frame, front_end.spectrum);
    // energy_feature reads front_end.spectrum, so frame_spectrum must fill it first, in the order
    // kept here. Since 1000 Hz gives a high-band share near 0 and 3000 Hz near 1, the band's lower
    // edge lies between those two frequencies.
    energy_feature(values);
    // Whole periods: the mean is 0 and the sum of squares is N A^2 / 2
    // (within 1e-3 relative: the samples are rounded to 16 bits).
    double expected = WINDOW_SAMPLES * std::pow(a / 65536, 2) / 2;
    EXPECT_NEAR(values[0] / expected, 1.0, 1e-3) << c.freq;
    double all = 0;
    for (float p : front_end.spectrum) all += p;
    EXPECT_NEAR(values[1] / all, c.high ? 1.0 : 0.0, 1e-3) << c.freq;
  }
}

TEST_F(Frames, BangMarksAStepInEnergyAndSlopeWaitsFiveTokens) {
  // Silence for tokens 0-5, then a steady tone: the older token of window
  // t = 7 is the first loud one, so the blocks are (E, E, 0, 0).
  std::vector<int16_t> signal(6 * FRAME_SAMPLES, 0);
  auto tone = render_tone(1000, 1.0, 8000);
  signal.insert(signal.end(), tone.begin(), tone.end());
  set_listening_signals(signal.data(), nullptr, signal.size());
  float values[2];
  std::vector<float> bang, slope;
  for (int t = 0; t < 12; ++t) {
    load_frame(t);
    bang_slope_feature(values);
    bang.push_back(values[0]);
    slope.push_back(values[1]);
  }
  // The slope stays exactly 0 for tokens 0-4 whatever the signal, as the second half of this test
  // shows with a signal loud from the first sample.
  for (int t = 0; t <= 4; ++t) EXPECT_EQ(slope[t], 0.0f) << t;
  EXPECT_NEAR(bang[7], 0.5, 1e-6);
  EXPECT_NEAR(bang[10], 0.0, 1e-6);  // steady: no kink
  // Token 7 holds E in h0 and nothing older: slope = 2 E / 6.
  double e = FRAME_SAMPLES * std::pow(8000.0 / 65536, 2) / 2;
  EXPECT_NEAR(slope[7] / (2 * e / 6), 1.0, 1e-3);

  // Loud from the first sample: still 0 for tokens 0-4.
  set_listening_signals(tone.data(), nullptr, tone.size());
  // Bang and slope read blocks kept from earlier tokens. Without this reset the second run would
  // begin with the loud history of the first.
  front_end_reset();
  for (int t = 0; t <= 5; ++t) {
    load_frame(t);
    bang_slope_feature(values);
    if (t <= 4) {
      EXPECT_EQ(values[1], 0.0f) << t;
    }
  }
  // Token 5 is the first one where the slope may leave 0, and a tone loud throughout gives it a
  // positive value there.
  EXPECT_GT(values[1], 0.0f);
}

TEST_F(Frames, BackwardPassReplaysTheForwardBangAndSlope) {
  auto tone = render_tone(700, 1.0, 8000, 3);
  set_listening_signals(tone.data(), nullptr, tone.size());
  std::vector<float> forward;
  float values[2];
  for (int t = 0; t < 20; ++t) {
    load_frame(t);
    bang_slope_feature(values);
    forward.push_back(values[0]);
    forward.push_back(values[1]);
  }
  // Exact equality is required, although bang and slope depend on earlier tokens and the frames
  // now come in reverse order.
  set_feature_replay(true);
  for (int t = 19; t >= 0; --t) {
    load_frame(t);
    bang_slope_feature(values);
    EXPECT_EQ(values[0], forward[2 * t]);
    EXPECT_EQ(values[1], forward[2 * t + 1]);
  }
  // Replay is switched off before the test ends, so the mode does not carry into later frames.
  set_feature_replay(false);
}

TEST_F(Frames, BackgroundFileReplacesThePresetOnlyWhenWhole) {
  TempDir dir;
  std::string levels;
  for (int k = 0; k < NUM_BINS; ++k) levels += std::to_string(0.001 * (k + 1)) + "\n";
  write_text(dir.file("background.dat"), levels);
  // The file holds 512 levels, 0.001 times k + 1 for k from 0 upward. A whole file clears the
  // damage text and sets every level.
  load_background(dir.file("background.dat").c_str());
  EXPECT_EQ(background_damage(), "");
  EXPECT_FLOAT_EQ(background.spectrum[0], 0.001f);
  EXPECT_FLOAT_EQ(background.spectrum[NUM_BINS - 1], 0.001f * NUM_BINS);

  // Nothing there: the levels stay, with no word but the log's.
  log_capture_begin();
  // A missing file logs "(using preset)" yet leaves the previous levels in place, with no damage
  // text.
  load_background(dir.file("missing.dat").c_str());
  EXPECT_NE(std::string(log_capture_text()).find("(using preset)"), std::string::npos);
  log_capture_end();
  EXPECT_EQ(background_damage(), "");
  EXPECT_FLOAT_EQ(background.spectrum[0], 0.001f);

  // Damaged: the preset, and the reason naming the file.
  set_background_preset();
  const float preset_head = background.spectrum[0];
  const float preset_tail = background.spectrum[100];
  const struct {
    std::string text;
    const char* said;
  } damaged[] = {
      {"0.1 0.2\n0.3", "only 3 of the 512 room levels"},
      {levels.substr(0, levels.size() / 2), "only 256 of the 512 room levels"},
      {levels + "0.5\n", "more than the 512 room levels"},
      {levels + "\x01\x02", "more than the 512 room levels"},
      {"0.1 nan 0.3", "level 2 is not a number from 0 to 1"},
      {"0.1 0.2 -0.3", "level 3 is not a number from 0 to 1"},
      {"0.1 1e308 0.3", "level 2 is not a number from 0 to 1"},
      {std::string(100000, 'x') + "\n" + levels, "level 1 is not a number from 0 to 1"},
  };
  // Each case first loads the good file, so the levels differ from the preset. The check against
  // the preset then shows that a damaged load puts the preset back rather than keeping the old
  // levels. Rejected inputs include too few levels, too many, trailing bytes, a non-number, a
  // negative level, 1e308, and an overlong first token.
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.said);
    write_text(dir.file("background.dat"), levels);
    load_background(dir.file("background.dat").c_str());
    write_text(dir.file("background.dat"), d.text);
    load_background(dir.file("background.dat").c_str());
    EXPECT_EQ(background_damage(), dir.file("background.dat") + ": " + d.said);
    EXPECT_FLOAT_EQ(background.spectrum[0], preset_head);
    EXPECT_FLOAT_EQ(background.spectrum[100], preset_tail);
  }
  std::filesystem::create_directory(dir.file("folder.dat"));
  load_background(dir.file("folder.dat").c_str());
  // rfind(..., 0) == 0 checks only that the damage text begins with "couldn't read" and the path.
  // Whatever follows is left open.
  EXPECT_EQ(background_damage().rfind("couldn't read " + dir.file("folder.dat"), 0), 0u) << background_damage();
}
