#include "tools/render/tempo_curve.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(TempoCurve, WandersTenToTwentyPercentAndSlowsAtTheEnd) {
  for (uint32_t seed : {1u, 2u, 7u, 99u}) {
    const double length = 30;
    TEMPO_CURVE c = make_tempo_curve(length, seed);
    EXPECT_GE(c.variation, 0.10) << seed;
    EXPECT_LE(c.variation, 0.20) << seed;
    double lo = 10, hi = 0;
    for (double s = 0; s < length - 4; s += 0.01) {
      lo = std::min(lo, curve_speed(c, s));
      hi = std::max(hi, curve_speed(c, s));
    }
    // The wander reaches its bound on one side at least, and stays inside it.
    EXPECT_NEAR(std::max(hi - 1, 1 - lo), c.variation, 0.01) << seed;
    EXPECT_LE(hi, 1 + c.variation + 1e-6) << seed;
    EXPECT_GE(lo, 1 - c.variation - 1e-6) << seed;
    EXPECT_LT(curve_speed(c, length - 0.01), 0.75 * (1 + c.variation))
        << "ritardando, seed " << seed;
    // Time always moves forward, and the same seed makes the same curve.
    for (double s = 0; s < length; s += 0.1)
      EXPECT_LT(curve_audio_secs(c, s), curve_audio_secs(c, s + 0.1));
    EXPECT_EQ(curve_audio_secs(c, 17.3), curve_audio_secs(make_tempo_curve(length, seed), 17.3));
  }
  EXPECT_NE(curve_audio_secs(make_tempo_curve(30, 1), 20),
            curve_audio_secs(make_tempo_curve(30, 2), 20));
  EXPECT_DOUBLE_EQ(make_tempo_curve(30, 1, 0.12).variation, 0.12);
}
