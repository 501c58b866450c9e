/*
 * Checks the conversions between stored 16-bit samples and engine floats, where full scale is 0.5:
 * exact ends, truncation toward zero, clipping past full scale, lossless round trips, and one
 * frame's length in seconds.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio_format.h"

TEST(SampleFormat, StoredSamplesAndFloats) {
  EXPECT_EQ(sample_to_float(-32768), -0.5f);
  EXPECT_EQ(sample_to_float(32767), 32767 / 65536.0f);
  struct Case {
    float x;
    int16_t stored;
  };
  // Truncation toward zero, and clipping rather than wrapping past full scale.
  for (Case c : {Case{0.25f, 16384}, Case{-0.25f, -16384}, Case{1.9 / 65536, 1},
                 Case{-1.9 / 65536, -1}, Case{0.5f, 32767}, Case{-0.5f, -32768},
                 Case{0.75f, 32767}, Case{-3.0f, -32768}, Case{0.0f, 0}})
    EXPECT_EQ(float_to_sample(c.x), c.stored) << c.x;
  // Each stored value comes back unchanged after going to float and back.
  for (int s : {-32768, -12345, -1, 0, 1, 4321, 32767})
    EXPECT_EQ(float_to_sample(sample_to_float(static_cast<int16_t>(s))), s);
  EXPECT_DOUBLE_EQ(frames_to_secs(1), 0.032);
}
