// Engine floats and stored 16-bit samples: a sample s is the float s / 65536
// (full scale +-0.5).
#pragma once

#include <cstdint>

inline float sample16_to_float(int16_t s) { return s * (1.0f / 65536.0f); }

// x * 65536 truncated toward zero. Beyond full scale it clips: wrapping the
// low 16 bits would turn a loud peak into a full-scale click of the other sign.
inline int16_t float_to_sample16(float x) {
  float v = x * 65536.0f;
  v = v > 32767.0f ? 32767.0f : v;
  v = v < -32768.0f ? -32768.0f : v;
  return static_cast<int16_t>(v);
}
