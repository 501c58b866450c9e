/*
 * Tests filtered_downsample, which turns 48 kHz samples into 8 kHz through a 36-tap filter,
 * keeping state in a DOWNSAMPLER between calls. The tests check 256 outputs per 1536-sample frame,
 * gain that matches the filter's computed response, output that does not depend on block size, and
 * a stop when a call brings more input than the ring holds.
 */
#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "engine/audio/downsample.h"
#include "engine/core/stop.h"
#include "tests/audio/audio_test_util.h"
#include "tests/support/test_support.h"

namespace {

// Feeds `input` in blocks of `block` samples, numbering them from 0.
std::vector<int16_t> downsample(const std::vector<int16_t>& input, size_t block) {
  DOWNSAMPLER d;
  downsampler_init(&d);
  // One sixth of the input plus 64 spare samples. For example, 1536 * 40 inputs in blocks of 1536
  // give 40 calls of 256 each, 10240 in all.
  std::vector<int16_t> out(input.size() / 6 + 64);
  size_t produced = 0;
  for (size_t start = 0, n = 0; start < input.size(); start += block, ++n) {
    int count = static_cast<int>(std::min(block, input.size() - start));
    // Block numbers count up from 0, because number 0 makes the downsampler start afresh.
    produced += filtered_downsample(&d, input.data() + start, count, static_cast<int>(n),
                                    out.data() + produced);
  }
  out.resize(produced);
  return out;
}

}  // namespace

TEST(FilteredDownsample, EveryFrameOf1536GivesExactly256) {
  DOWNSAMPLER d;
  downsampler_init(&d);
  std::vector<int16_t> in = sine(440, 48000, 10000, 1536), out(512);
  for (int block = 0; block < 5; ++block)
    EXPECT_EQ(filtered_downsample(&d, in.data(), 1536, block, out.data()), 256) << block;
  // Block number 0 starts afresh, whatever came before.
  EXPECT_EQ(filtered_downsample(&d, in.data(), 1536, 0, out.data()), 256);
}

TEST(FilteredDownsample, TonesKeepTheFiltersAnalyticGain) {
  // The unwindowed sinc ripples: 0.949 at 1 kHz, 0.045 at 5 kHz. A 5 kHz
  // tone comes out as its 3 kHz alias at 8 kHz.
  struct Case {
    double in_hz, out_hz;
  };
  const double amplitude = 8000;
  // At 8 kHz a 5 kHz tone folds to 8000 - 5000 = 3000 Hz, so the fit looks for it there.
  for (Case c : {Case{1000, 1000}, Case{5000, 3000}}) {
    std::vector<int16_t> out = downsample(sine(c.in_hz, 48000, amplitude, 1536 * 40), 1536);
    ASSERT_EQ(out.size(), 256u * 40);
    // The first 64 outputs are left out of the fit, so the filter's start from fresh state does
    // not enter the amplitude.
    double gain = tone_amplitude(out, 64, out.size(), c.out_hz, 8000) / amplitude;
    EXPECT_NEAR(gain, downsample_filter_gain(c.in_hz), 0.01 * downsample_filter_gain(c.in_hz))
        << c.in_hz << " Hz";
  }
  EXPECT_NEAR(downsample_filter_gain(1000), 1.0, 0.06);
  EXPECT_LT(downsample_filter_gain(5000), 0.05);
}

TEST(FilteredDownsample, BlockSizesDoNotChangeTheOutput) {
  std::vector<int16_t> in = sine(1234, 48000, 12000, 1536 * 8);
  std::vector<int16_t> whole_frames = downsample(in, 1536);
  EXPECT_EQ(downsample(in, 1024), whole_frames);  // the callback back-end's buffers
  // 777 does not divide 1536, so frames are split across calls at varying points, and the output
  // must still match sample for sample.
  EXPECT_EQ(downsample(in, 777), whole_frames);
}

TEST(FilteredDownsample, MoreInputThanTheRingHoldsStops) {
  DOWNSAMPLER d;
  downsampler_init(&d);
  // A single call of 5000 samples is more than the ring holds, so the call stops with the message
  // below.
  std::vector<int16_t> in(5000), out(1000);
  EXPECT_EQ(stop_message([&] { filtered_downsample(&d, in.data(), 5000, 0, out.data()); }),
            "circ buff not big enought in filtered_downsample");
}
