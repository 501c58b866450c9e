// The numeric building blocks under the vocoder: the transform convention,
// the fast trigonometry and resampling.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/fast_trig.h"
#include "engine/audio/real_fft.h"
#include "engine/audio/vocoder_analysis.h"
#include "engine/core/stop.h"
#include "tests/support/test_support.h"

TEST(RealFft, UsesThePositiveExponentWithoutNormalisation) {
  real_fft_init();
  // cos at bin 5 -> +N/2 real; 2 sin at bin 17 -> +N imaginary (a negative
  // exponent would give -N); a DC of 0.25 -> 1024 in bin 0.
  std::vector<float> x(FFT_SIZE), re(FFT_BINS), im(FFT_BINS);
  for (int j = 0; j < FFT_SIZE; ++j)
    x[j] = 0.25f + std::cos(2 * M_PI * 5 * j / FFT_SIZE) + 2 * std::sin(2 * M_PI * 17 * j / FFT_SIZE);
  real_fft_forward(x.data(), re.data(), im.data());
  EXPECT_NEAR(re[0], 1024, 1e-2);
  EXPECT_NEAR(re[5], 2048, 1e-2);
  EXPECT_NEAR(im[5], 0, 1e-2);
  EXPECT_NEAR(re[17], 0, 1e-2);
  EXPECT_NEAR(im[17], 4096, 1e-2);
  EXPECT_NEAR(std::hypot(re[6], im[6]), 0, 1e-2);

  // The inverse gives 2048 times the frame back (the Nyquist value is dropped,
  // and this frame has none).
  std::vector<float> back(FFT_SIZE);
  real_fft_inverse(re.data(), im.data(), back.data());
  for (int j = 0; j < FFT_SIZE; j += 97) EXPECT_NEAR(back[j], 2048 * x[j], 2e-2) << j;
}

TEST(FastTrig, StaysWithinItsStatedErrors) {
  double worst_angle = 0;
  for (int i = 0; i < 3600; ++i) {
    const double a = -M_PI + 2 * M_PI * i / 3600;
    for (double r : {1e-6, 1.0, 3e4}) {
      const float y = float(r * std::sin(a)), x = float(r * std::cos(a));
      worst_angle = std::max(worst_angle, std::fabs(phase_angle(y, x) - std::atan2(double(y), double(x))));
    }
  }
  EXPECT_LT(worst_angle, 3e-6);
  EXPECT_EQ(phase_angle(0, 0), 0);

  double worst_sin_cos = 0, worst_wrap = 0;
  for (double a = -1e4; a < 1e4; a += 0.7371) {
    float s, c;
    sin_cos(float(a), &s, &c);
    const double exact = double(float(a));
    worst_sin_cos = std::max({worst_sin_cos, std::fabs(s - std::sin(exact)), std::fabs(c - std::cos(exact))});
    const float w = wrap_phase(float(a));
    worst_wrap = std::max(worst_wrap, std::fabs(std::remainder(w - exact, 2 * M_PI)));
    EXPECT_LE(std::fabs(w), M_PI + 1e-3);
  }
  EXPECT_LT(worst_sin_cos, 1e-6);
  EXPECT_LT(worst_wrap, 2e-3);  // the float angle itself is only this exact at 1e4
}

TEST(ResampleFloats, InterpolatesLinearlyAndRefusesToReadPastItsInput) {
  std::vector<float> ramp(20);
  for (int i = 0; i < 20; ++i) ramp[i] = float(i * i);
  std::vector<float> out(12);
  resample_floats(ramp.data(), 20, 1.5f, out.data(), 12);
  EXPECT_FLOAT_EQ(out[1], 1 + 0.5f * (4 - 1));  // at 1.5, between 1 and 4
  EXPECT_FLOAT_EQ(out[11], 256 + 0.5f * (289 - 256));  // at 16.5

  // 16.5 needs sample 17.
  EXPECT_EQ(stop_message([&] { resample_floats(ramp.data(), 17, 1.5f, out.data(), 12); }),
            "out of bounds in resample_floats()");
}
