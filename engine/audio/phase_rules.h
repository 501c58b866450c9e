// The two rules by which the vocoder gives each output bin its phase.
//
// The plain rule (slow or stopped playback) advances every bin by its own
// measured phase change; the phase-locked rule (normal playback) finds the
// spectral peaks and moves each peak's region of bins rigidly with the peak,
// which keeps the partials of a note coherent.
//
// Real-time safe: no allocation, no locks, no disk.
#pragma once

#include <cstdint>

#include "engine/audio/real_fft.h"

struct PHASE_LOCK_SCRATCH {
  int peaks[FFT_BINS];
  float peak_offset[FFT_BINS];       // per peak: synthesis phase - A's phase
  int32_t region_starts[FFT_BINS];  // 1 where a region other than the first begins
  float offset[FFT_BINS];           // per bin: its peak's phase offset
  // Per bin: 1 for a peak; bins 0, 1 and 2046, 2047 stay 0.
  alignas(8) uint8_t mark[FFT_BINS] = {};
};

// syn(k) += b_phase(k) - a_phase(k) for k = 1..2047, kept within a turn or so
// (whole turns do not change the sound, and a small angle keeps its precision).
void advance_phases_plain(const float* a_phase, const float* b_phase, float* syn);

// Peaks of `mag`: bins 2..2045 that none of their two neighbours on either
// side exceeds. Each peak's region runs from the midpoint with the previous
// peak (bin 1 for the first) to the midpoint with the next (bin 2047 for the
// last); its bins get b_phase + (the peak's synthesis phase before this hop -
// its a_phase). With no peak every synthesis phase stays. Returns the number
// of peaks.
int lock_phases(const float* mag, const float* a_phase, const float* b_phase, float* syn,
                PHASE_LOCK_SCRATCH* scratch);
