// Rates, frame sizes and the sample convention shared by every audio file
// and signal.
//
// On disk a sample is a signed 16-bit little-endian integer; raw files are
// mono and have no header. In memory a stored sample s is the float
// s / 65536, so full scale is +-0.5, not 1.0.
#pragma once

#include <bit>
#include <cstdint>

#include "engine/core/clock.h"

static_assert(std::endian::native == std::endian::little,
              "audio files are read and written in the machine's byte order");

constexpr int DEVICE_RATE = 48000;    // devices, 48 kHz files, the vocoder
constexpr int DECIMATION = DEVICE_RATE / ANALYSIS_RATE;  // to the follower's 8 kHz
constexpr int FRAME_SAMPLES_48K = FRAME_SAMPLES * DECIMATION;
constexpr int FRAME_BYTES_8K = FRAME_SAMPLES * 2;
constexpr int FRAME_BYTES_48K = FRAME_SAMPLES_48K * 2;
constexpr int VOCODER_HOP = 1024;  // samples at 48 kHz: 21.3 ms

inline float sample_to_float(int16_t s) { return static_cast<float>(s) / 65536.0f; }

// Truncates toward zero. Values beyond full scale clip: wrapping them into
// the low 16 bits would turn a loud peak into a click of the other sign.
// Written without branches so that loops over a hop vectorise.
inline int16_t float_to_sample(float x) {
  float v = x * 65536.0f;
  v = v == v ? v : 0.0f;  // NaN
  v = v < 32767.0f ? v : 32767.0f;
  v = v > -32768.0f ? v : -32768.0f;
  return static_cast<int16_t>(static_cast<int32_t>(v));
}
