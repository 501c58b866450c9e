// The input level's rules against their stated answers: the volume steps,
// the meter, the quantile, the feedback score and the sound check's choice
// on recorded level tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/stop.h"
#include "platform/audio/input_level.h"

TEST(VolumeSteps, ConvertBothWaysAndStopOutsideTheTable) {
  struct Case {
    int index, percent;
  };
  for (const Case c : {Case{0, 1}, Case{4, 5}, Case{5, 10}, Case{22, 95}, Case{27, 100}}) {
    EXPECT_EQ(index2micvol(c.index), c.percent);
    EXPECT_EQ(micvol2index(c.percent), c.index);
  }
  EXPECT_EQ(micvol2index(6), 5);  // the first step at least 6 % is 10 %
  EXPECT_EQ(micvol2index(0), 0);
  for (const int bad : {-1, 28}) {
    try {
      index2micvol(bad);
      ADD_FAILURE() << bad;
    } catch (const Stop& stop) {
      EXPECT_EQ(std::string(stop.what()), "bad input to index2micvol " + std::to_string(bad));
    }
  }
  try {
    micvol2index(101);
    ADD_FAILURE();
  } catch (const Stop& stop) {
    EXPECT_STREQ(stop.what(), "couldn't convert vol 101");
  }
}

TEST(Meter, ShowsDecadesBelowFullScaleWithItsIndicator) {
  struct Case {
    const char* what;
    int16_t high, low;  // the window alternates them
    float level;
    INDICATOR indicator;
    int position;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // Peaks after the mean is removed: (high - low) / 2 / 65536.
  const Case cases[] = {
      {"full scale", 32767, -32767, 0.0f, INDICATOR::RED, 0},
      {"a decade below", 3276, -3276, 1.0f, INDICATOR::GREEN, 25},
      {"10 dB below, just green", 10361, -10361, 0.5f, INDICATOR::GREEN, 12},
      {"a constant offset is silence", 5000, 5000, inf, INDICATOR::GREEN, 100},
      {"silence", 0, 0, inf, INDICATOR::GREEN, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int16_t> window(512);
    for (size_t i = 0; i < window.size(); ++i) window[i] = i % 2 ? c.low : c.high;
    const float level = meter_level(frame_peak(window.data()));
    if (std::isinf(c.level))
      EXPECT_TRUE(std::isinf(level));
    else
      EXPECT_NEAR(level, c.level, 1e-3);
    EXPECT_EQ(indicator_of(level), c.indicator);
    EXPECT_EQ(meter_position(level), c.position);
  }
  EXPECT_EQ(indicator_of(0.3f), INDICATOR::OLIVE);
}

TEST(PeakQuantile, TakesTheNinetiethPercentileAndRefusesTooLongATest) {
  std::vector<float> peaks;
  for (int i = 20; i >= 1; --i) peaks.push_back(i * 0.01f);
  EXPECT_FLOAT_EQ(peak_quantile(peaks), 0.19f);  // index 18 of 20, ascending
  EXPECT_EQ(peak_quantile({}), 0.0f);
  try {
    peak_quantile(std::vector<float>(10001, 0.1f));
    ADD_FAILURE();
  } catch (const Stop& stop) {
    EXPECT_STREQ(stop.what(), "sample too large");
  }
}

TEST(FeedbackScore, RisesInThirdsBetweenTheBreakpoints) {
  struct Case {
    double nepers;  // soloist over leakage
    float score;
  };
  for (const Case c : {Case{-5, 0}, Case{-2, 0}, Case{-1, 1 / 6.0f}, Case{0, 1 / 3.0f}, Case{0.5, 0.5f},
                       Case{1, 2 / 3.0f}, Case{2, 5 / 6.0f}, Case{3, 1}, Case{8, 1}}) {
    SCOPED_TRACE(c.nepers);
    EXPECT_NEAR(feedback_score(static_cast<float>(0.01 * std::exp(c.nepers)), 0.01f), c.score, 1e-5);
  }
  EXPECT_EQ(feedback_score(0.01f, 0.0f), 1.0f);  // no leakage heard at all
  EXPECT_EQ(feedback_bar(0.5f, 30), "red [==========:====|----:----------] green");  // the thirds marked
}

// Calibrations as cards give them: the energy of a steady sound at each
// step, rising with the square of a linear volume; and a card whose volume
// control does nothing.
TEST(SoundCheck, ChoosesTheStepThatBringsTheSoloistToTheTarget) {
  float linear[MIC_STEPS], flat[MIC_STEPS];
  for (int i = 0; i < MIC_STEPS; ++i) {
    const float gain = index2micvol(i) / 100.0f;
    linear[i] = 20 * gain * gain;
    flat[i] = 3.0f;
  }
  struct Case {
    const float* levels;
    float lev;  // the recording's quantile at 10 %
    int percent;
  };
  const Case cases[] = {
      {linear, 0.0095f, 15},   // nearly there: the first step past 10.5 %
      {linear, 0.0045f, 25},   // 2.2 times as loud wanted: the first step past 22 %
      {linear, 0.0005f, 100},  // twenty times: the table ends at 100 %
      {linear, 0.045f, 3},     // too loud at 10 %: down to the first step past 2.2 %
      {flat, 0.02f, 1},
      {flat, 0.002f, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lev);
    EXPECT_EQ(sound_check_percent(c.levels, c.lev), c.percent);
  }
  EXPECT_EQ(sound_check_percent(linear, 0.0f), -1);
}
