/*
 * Builds a seeded performance-time table. Three sines of random period and phase, scaled to a
 * chosen peak, give a speed near 1, and a quadratic ritardando slows the end. The inverse speed is
 * integrated in 1 ms steps, and curve_audio_secs and curve_speed interpolate the table.
 */
#include "tools/render/tempo_curve.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr double RIT_SECS = 4.0;     // the ritardando's length, at most
constexpr double RIT_SLOWEST = 0.7;  // speed at the very end

struct Wander {
  double period[3], phase[3];
  double scale = 1;
  double variation = 0;
};

double raw_wander(const Wander& w, double s) {
  double sum = 0;
  for (int k = 0; k < 3; ++k) sum += std::sin(2 * M_PI * s / w.period[k] + w.phase[k]) / (k + 1);
  return sum;
}

double speed_at(const Wander& w, double s, double score_secs) {
  double speed = 1 + w.variation * raw_wander(w, s) * w.scale;
  // The ritardando spans the last 4 s, or the last fifth of a shorter piece, so a 10 s piece slows
  // from 8 s on.
  double rit_len = std::min(RIT_SECS, 0.2 * score_secs);
  double x = (s - (score_secs - rit_len)) / rit_len;
  // This is quadratic in x: the factor reaches 0.7 at score_secs and stays there beyond it.
  if (x > 0) speed *= 1 - (1 - RIT_SLOWEST) * std::min(1.0, x) * std::min(1.0, x);
  return speed;
}

}  // namespace

TEMPO_CURVE make_tempo_curve(double score_secs, uint32_t seed, double variation) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> period(4.0, 12.0), phase(0, 2 * M_PI), amount(0.10, 0.20);
  Wander w;
  for (int k = 0; k < 3; ++k) {
    w.period[k] = period(rng);
    w.phase[k] = phase(rng);
  }
  w.variation = variation > 0 ? variation : amount(rng);
  TEMPO_CURVE c;
  c.variation = w.variation;
  // Two entries past the end keep a segment beyond score_secs; 2.5 s at 1 ms gives 2502 entries.
  size_t n = static_cast<size_t>(std::ceil(score_secs / c.step_secs)) + 2;
  // Scaled so that the largest swing over the piece is exactly `variation`.
  double peak = 0;
  for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(raw_wander(w, i * c.step_secs)));
  w.scale = peak > 0 ? 1 / peak : 0;
  c.audio_secs.resize(n);
  c.audio_secs[0] = 0;
  for (size_t i = 1; i < n; ++i) {
    double a = speed_at(w, (i - 1) * c.step_secs, score_secs);
    double b = speed_at(w, i * c.step_secs, score_secs);
    // Audio time is the integral of 1/speed, taken as a trapezoid over the step's two end speeds.
    c.audio_secs[i] = c.audio_secs[i - 1] + c.step_secs * 0.5 * (1 / a + 1 / b);
  }
  return c;
}

double curve_audio_secs(const TEMPO_CURVE& c, double score_secs) {
  double x = std::max(0.0, score_secs) / c.step_secs;
  size_t last = c.audio_secs.size() - 1;
  // Negative times map to 0, and beyond the table the last segment's slope is extended.
  size_t i = std::min(static_cast<size_t>(x), last - 1);
  double frac = x - static_cast<double>(i);
  return c.audio_secs[i] + frac * (c.audio_secs[i + 1] - c.audio_secs[i]);
}

double curve_speed(const TEMPO_CURVE& c, double score_secs) {
  double x = std::max(0.0, score_secs) / c.step_secs;
  size_t i = std::min(static_cast<size_t>(x), c.audio_secs.size() - 2);
  return c.step_secs / (c.audio_secs[i + 1] - c.audio_secs[i]);
}
