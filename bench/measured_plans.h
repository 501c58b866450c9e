// The benchmarks time the transforms a real run uses: measured plans, kept
// as wisdom in the data root ($TEMBROOK_DATA), as engine_init() sets up.
#pragma once

#include "engine/audio/real_fft.h"
#include "engine/core/paths.h"

inline void plan_transforms_as_a_run_does() {
  if (!make_folders(data_root())) return;  // then the estimate, and the timings say less
  real_fft_keep_wisdom_in(data_root() + FFT_WISDOM_FILE);
  real_fft_init();
}
