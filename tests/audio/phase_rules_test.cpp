// The phase rules on hand-made spectra, where regions and offsets can be
// checked bin by bin.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/phase_rules.h"

namespace {

struct Spectra {
  std::vector<float> mag = std::vector<float>(FFT_BINS);
  std::vector<float> a = std::vector<float>(FFT_BINS);
  std::vector<float> b = std::vector<float>(FFT_BINS);
  std::vector<float> syn = std::vector<float>(FFT_BINS);
  PHASE_LOCK_SCRATCH scratch;
};

}  // namespace

TEST(PhaseLock, MovesEachPeaksRegionWithThePeak) {
  Spectra s;
  // A rising floor has no peak of its own; peaks at 100, 110 and a flat pair
  // at 300/301 (equal neighbours do not prevent a peak).
  for (int k = 0; k < FFT_BINS; ++k) {
    s.mag[k] = 1e-3f * k;
    s.a[k] = 0.001f * k;
    s.b[k] = 0.002f * k;
    s.syn[k] = 0.5f;
  }
  for (int p : {100, 110}) s.mag[p] = 10;
  s.mag[300] = s.mag[301] = 10;
  s.syn[100] = 1.0f;
  s.syn[110] = 1.5f;
  s.syn[300] = 2.0f;
  s.syn[301] = -1.0f;

  ASSERT_EQ(lock_phases(s.mag.data(), s.a.data(), s.b.data(), s.syn.data(), &s.scratch), 4);

  struct Region {
    int first, last, peak;
    float syn_before;
  } regions[] = {{1, 104, 100, 1.0f},      // from bin 1 to the midpoint with 110
                 {105, 204, 110, 1.5f},    // (100 + 110) / 2 = 105
                 {205, 299, 300, 2.0f},    // (110 + 300) / 2 = 205; (300 + 301) / 2 = 300
                 {300, 2047, 301, -1.0f}}; // the last peak's region runs to the top
  for (const Region& r : regions)
    for (int k = r.first; k <= r.last; ++k) {
      const float expected = s.b[k] + (r.syn_before - s.a[r.peak]);
      ASSERT_NEAR(std::remainder(s.syn[k] - expected, 2 * M_PI), 0, 1e-4) << "bin " << k;
    }
  EXPECT_EQ(s.syn[0], 0.5f);  // bin 0 belongs to no region
}

TEST(PhaseLock, ASpectrumWithoutPeaksKeepsEveryPhase) {
  Spectra s;
  for (int k = 0; k < FFT_BINS; ++k) {
    s.mag[k] = float(k);  // strictly rising: every bin has a greater neighbour
    s.a[k] = 0.3f;
    s.b[k] = -2.0f;
    s.syn[k] = 0.01f * k;
  }
  EXPECT_EQ(lock_phases(s.mag.data(), s.a.data(), s.b.data(), s.syn.data(), &s.scratch), 0);
  for (int k = 0; k < FFT_BINS; ++k) ASSERT_EQ(s.syn[k], 0.01f * k) << k;
}

TEST(PlainRule, AdvancesEachBinByItsOwnPhaseChange) {
  Spectra s;
  for (int k = 0; k < FFT_BINS; ++k) {
    s.a[k] = 0.001f * k;
    s.b[k] = -0.002f * k;
    s.syn[k] = 3.0f;
  }
  advance_phases_plain(s.a.data(), s.b.data(), s.syn.data());
  advance_phases_plain(s.a.data(), s.b.data(), s.syn.data());
  EXPECT_EQ(s.syn[0], 3.0f);
  for (int k = 1; k < FFT_BINS; k += 7)
    ASSERT_NEAR(std::remainder(s.syn[k] - (3.0f - 2 * 0.003f * k), 2 * M_PI), 0, 1e-4) << k;
}
