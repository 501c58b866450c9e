#include "engine/audio/phase_rules.h"

#include "engine/audio/fast_trig.h"

void advance_phases_plain(const float* a_phase, const float* b_phase, float* syn) {
  for (int k = 1; k < FFT_BINS; ++k) syn[k] = wrap_phase(syn[k] + (b_phase[k] - a_phase[k]));
}

namespace {

int find_peaks(const float* m, int* peaks) {
  int n = 0;
  for (int k = 2; k <= FFT_BINS - 3; ++k) {
    const float v = m[k];
    // Equal neighbours do not prevent a peak: a flat top still gets a region.
    const bool peak = (m[k - 2] <= v) & (m[k - 1] <= v) & (m[k + 1] <= v) & (m[k + 2] <= v);
    peaks[n] = k;
    n += peak;
  }
  return n;
}

}  // namespace

int lock_phases(const float* mag, const float* a_phase, const float* b_phase, float* syn,
                PHASE_LOCK_SCRATCH* scratch) {
  int* peaks = scratch->peaks;
  float* offset = scratch->offset;
  const int num_peaks = find_peaks(mag, peaks);
  if (num_peaks == 0) return 0;

  // Offsets first, from the synthesis phases before this hop: with two peaks
  // side by side a peak's own bin can fall in its neighbour's region.
  for (int i = 0; i < num_peaks; ++i) {
    const int p = peaks[i];
    const float peak_offset = syn[p] - a_phase[p];
    const int begin = i == 0 ? 1 : (peaks[i - 1] + p) / 2;
    const int end = i == num_peaks - 1 ? FFT_BINS : (p + peaks[i + 1]) / 2;
    for (int k = begin; k < end; ++k) offset[k] = peak_offset;
  }
  // The regions cover bins 1..2047 without a gap.
  for (int k = 1; k < FFT_BINS; ++k) syn[k] = wrap_phase(b_phase[k] + offset[k]);
  return num_peaks;
}
