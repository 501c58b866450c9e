// Phase angles and their sines and cosines for the vocoder's per-bin loops.
//
// Branch-free polynomials so that loops over 2048 bins vectorise (the libm
// calls do not). Errors: phase_angle within 3e-6 rad (an odd minimax
// polynomial of degree 11 for atan on [0, 1]); sin_cos within 1e-6 for
// |angle| < 1e4.
#pragma once

#include <cmath>

constexpr float PI_F = 3.14159265f;
constexpr float TWO_PI_F = 6.28318531f;

// atan2(y, x): the angle of (x, y) in [-pi, pi]; 0 for (0, 0).
inline float phase_angle(float y, float x) {
  const float ax = std::fabs(x), ay = std::fabs(y);
  const float big = ax > ay ? ax : ay;
  const float small = ax > ay ? ay : ax;
  const float a = small / (big + 1e-30f);
  const float s = a * a;
  float r = a * (0.99997726f + s * (-0.33262347f + s * (0.19354346f + s * (-0.11643287f + s * (0.05265332f + s * -0.01172120f)))));
  r = ay > ax ? 0.5f * PI_F - r : r;
  r = x < 0 ? PI_F - r : r;
  return y < 0 ? -r : r;
}

// sin and cos of an angle of any size the phases reach.
inline void sin_cos(float angle, float* sine, float* cosine) {
  // Round to the nearest quarter turn; adding and removing 1.5 x 2^23 rounds
  // without a library call.
  const float magic = 12582912.0f;
  const float quarter = (angle * 0.636619772f + magic) - magic;
  const int turn = static_cast<int>(quarter);
  // Cody-Waite: pi/2 in two parts keeps the remainder exact for large angles.
  const float r = (angle - quarter * 1.5703125f) - quarter * 4.83826794e-4f;
  const float r2 = r * r;
  const float s = r * (1.0f + r2 * (-1.6666667e-1f + r2 * (8.3333310e-3f + r2 * -1.9840874e-4f)));
  const float c = 1.0f + r2 * (-0.5f + r2 * (4.1666642e-2f + r2 * (-1.3888397e-3f + r2 * 2.4390449e-5f)));
  const bool swap = (turn & 1) != 0;
  const float sin_sign = (turn & 2) ? -1.0f : 1.0f;
  const float cos_sign = ((turn + 1) & 2) ? -1.0f : 1.0f;
  *sine = sin_sign * (swap ? c : s);
  *cosine = cos_sign * (swap ? s : c);
}

// Into [-pi, pi] up to rounding; the result differs from the angle by whole turns.
inline float wrap_phase(float angle) {
  const float magic = 12582912.0f;
  const float turns = (angle * 0.159154943f + magic) - magic;
  return (angle - turns * 6.28125f) - turns * 1.93530717e-3f;
}
