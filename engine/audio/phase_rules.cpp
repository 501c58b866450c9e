#include "engine/audio/phase_rules.h"

#include <cstdint>
#include <cstring>

#include "engine/audio/fast_trig.h"
#include "engine/audio/vector_loops.h"

VECTOR_LOOPS void advance_phases_plain(const float* a_phase, const float* b_phase, float* syn) {
  for (int k = 1; k < FFT_BINS; ++k) syn[k] = wrap_phase(syn[k] + (b_phase[k] - a_phase[k]));
}

namespace {

// Marks every bin with a flag byte in one vectorised pass.
VECTOR_LOOPS void mark_peaks(const float* m, uint8_t* mark) {
  for (int k = 2; k <= FFT_BINS - 3; ++k) {
    const float v = m[k];
    // Equal neighbours do not prevent a peak: a flat top still gets a region.
    mark[k] = (m[k - 2] <= v) & (m[k - 1] <= v) & (m[k + 1] <= v) & (m[k + 2] <= v);
  }
}

// Each peak's region gets the peak's offset, then every bin its phase.
// Regions are a handful of bins each, so a loop per region would lose a
// mispredicted branch at every region's end; instead each region's first bin
// is marked and one pass counts the marks to know whose region a bin is in.
VECTOR_LOOPS void move_regions(const int* peaks, int num_peaks, const float* a_phase, const float* b_phase,
                               float* syn, PHASE_LOCK_SCRATCH* scratch) {
  // Offsets first, from the synthesis phases before this hop: with two peaks
  // side by side a peak's own bin can fall in its neighbour's region.
  float* peak_offset = scratch->peak_offset;
  for (int i = 0; i < num_peaks; ++i) peak_offset[i] = syn[peaks[i]] - a_phase[peaks[i]];
  // Region i runs from (peak i-1 + peak i) / 2 (bin 1 for the first) up to
  // the next region's start (bin 2047 inclusive for the last): the starts rise
  // strictly, since peaks lie at least one bin apart.
  int32_t* starts = scratch->region_starts;
  std::memset(starts, 0, sizeof scratch->region_starts);
  for (int i = 1; i < num_peaks; ++i) starts[(peaks[i - 1] + peaks[i]) / 2] = 1;
  float* offset = scratch->offset;
  int32_t region = 0;
  for (int k = 1; k < FFT_BINS; ++k) {
    region += starts[k];
    offset[k] = peak_offset[region];
  }
  // The regions cover bins 1..2047 without a gap.
  for (int k = 1; k < FFT_BINS; ++k) syn[k] = wrap_phase(b_phase[k] + offset[k]);
}

// Peaks are a few in a hundred bins: step over eight marks at a time.
int list_peaks(const uint8_t* mark, int* peaks) {
  int n = 0;
  for (int k = 0; k < FFT_BINS; k += 8) {
    uint64_t word;
    std::memcpy(&word, mark + k, sizeof word);
    while (word != 0) {
      peaks[n++] = k + __builtin_ctzll(word) / 8;  // each mark is 0 or 1: one bit per marked byte
      word &= word - 1;
    }
  }
  return n;
}

}  // namespace

int lock_phases(const float* mag, const float* a_phase, const float* b_phase, float* syn,
                PHASE_LOCK_SCRATCH* scratch) {
  mark_peaks(mag, scratch->mark);
  const int num_peaks = list_peaks(scratch->mark, scratch->peaks);
  if (num_peaks > 0) move_regions(scratch->peaks, num_peaks, a_phase, b_phase, syn, scratch);
  return num_peaks;
}
