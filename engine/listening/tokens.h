// The token grid every part of listening works on: 8000 Hz signals cut into
// tokens of 256 samples (32 ms), analysed two tokens at a time.
#pragma once

#include <cstdint>

constexpr int WORK_RATE = 8000;  // Hz, every signal listening reads
constexpr int TOKEN_LEN = 256;   // samples: 32 ms, 31.25 tokens per second
constexpr int FRAME_LEN = 512;   // the analysis window: the previous token and this one
constexpr int NUM_BINS = 512;    // bin k is centred on k * 7.8125 Hz
constexpr int FFT_LEN = 1024;    // the window followed by 512 zeros

// The start of token x in seconds; the samples of token t end at
// token_secs(t + 1).
inline double token_secs(double x) { return x * TOKEN_LEN / WORK_RATE; }

// Fractional tokens; callers round or truncate as they need.
inline double secs_to_tokens(double secs) { return secs * WORK_RATE / TOKEN_LEN; }

// When the live follower first schedules itself for token t: 112 samples
// after the token's samples are complete. t is taken modulo 2^24.
inline double token_report_secs(int64_t t) {
  int64_t wrapped = t & ((int64_t{1} << 24) - 1);
  return static_cast<double>((wrapped + 1) * TOKEN_LEN + 112) / WORK_RATE;
}
