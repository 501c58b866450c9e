// The token grid every part of listening works on: 8000 Hz signals cut into
// tokens, the analysis frames of 256 samples (32 ms; engine/core/clock.h),
// analysed two tokens at a time.
#pragma once

#include <cstdint>

#include "engine/core/clock.h"

constexpr int WINDOW_SAMPLES = 2 * FRAME_SAMPLES;  // the analysis window: the previous token and this one
constexpr int NUM_BINS = 512;    // bin k is centred on k * 7.8125 Hz
constexpr int FFT_LEN = 1024;    // the window followed by 512 zeros

// When the live follower first schedules itself for token t: 112 samples
// after the token's samples are complete. t is taken modulo 2^24.
inline double token_report_secs(int64_t t) {
  int64_t wrapped = t & ((int64_t{1} << 24) - 1);
  return static_cast<double>((wrapped + 1) * FRAME_SAMPLES + 112) / ANALYSIS_RATE;
}
