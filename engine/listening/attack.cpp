#include "engine/listening/attack.h"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "engine/listening/graph.h"
#include "engine/listening/signals.h"

namespace {

constexpr int WINDOW = 256;  // 32 ms: the pitch's lowest harmonics resolved
constexpr int MAX_FRAMES =
    static_cast<int>((ATTACK_LOOK_BEFORE_SECS + ATTACK_LOOK_AFTER_SECS) * ANALYSIS_RATE) /
        ATTACK_HOP_SAMPLES + 1;
// Power of a quiet room's sample, so that silence does not count as a rise
// of many decibels.
constexpr double FLOOR_POWER = 1e3 / (65536.0 * 65536.0);
constexpr double SHARED_HZ = 25;  // a harmonic this close to one of the previous pitch is shared

double hz_of(int pitch) { return 440.0 * std::pow(2.0, (pitch - 69) / 12.0); }

// The Hann window, built before main: the real-time path only reads it.
struct HANN {
  float w[WINDOW];
  HANN() {
    for (int i = 0; i < WINDOW; ++i) w[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / WINDOW));
  }
};
const HANN hann;

bool shared_harmonic(double hz, int previous_pitch) {
  if (previous_pitch <= 0 || previous_pitch >= REST_PITCH) return false;
  double f0 = hz_of(previous_pitch);
  return std::fabs(hz / f0 - std::round(hz / f0)) * f0 < SHARED_HZ;
}

// The pitch's harmonic power, in dB, in the Hann window centred on sample c.
double pitch_db(int64_t c, int pitch, int previous_pitch) {
  const double f0 = hz_of(pitch);
  double power = 0;
  for (int h = 1; h <= ATTACK_HARMONICS; ++h) {
    double hz = f0 * h;
    if (hz > 0.49 * ANALYSIS_RATE) break;
    if (previous_pitch != pitch && shared_harmonic(hz, previous_pitch)) continue;
    // Goertzel's recurrence: the one DFT coefficient at hz.
    const double coeff = 2 * std::cos(2 * M_PI * hz / ANALYSIS_RATE);
    double s1 = 0, s2 = 0;
    for (int i = 0; i < WINDOW; ++i) {
      int64_t k = c - WINDOW / 2 + i;
      double x = k < 0 ? 0.0 : solo_sample(k);
      double s0 = hann.w[i] * x + coeff * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    power += s1 * s1 + s2 * s2 - coeff * s1 * s2;
  }
  return 10 * std::log10(power + FLOOR_POWER);
}

}  // namespace

double refine_attack_secs(double onset_secs, double latest_secs, int pitch, int previous_pitch) {
  if (pitch <= 0 || pitch >= REST_PITCH || !(latest_secs > onset_secs)) return onset_secs;
  const double to_secs = std::min(onset_secs + ATTACK_LOOK_AFTER_SECS, latest_secs);
  const int64_t first = std::llround((onset_secs - ATTACK_LOOK_BEFORE_SECS) * ANALYSIS_RATE);
  int frames = static_cast<int>((to_secs - onset_secs + ATTACK_LOOK_BEFORE_SECS) * ANALYSIS_RATE) /
                   ATTACK_HOP_SAMPLES + 1;
  frames = std::min(frames, MAX_FRAMES);
  double db[MAX_FRAMES];
  int lowest = 0;
  for (int i = 0; i < frames; ++i) {
    db[i] = pitch_db(first + int64_t{i} * ATTACK_HOP_SAMPLES, pitch, previous_pitch);
    if (db[i] < db[lowest]) lowest = i;
  }
  double peak = db[lowest];
  for (int i = lowest; i < frames; ++i) peak = std::max(peak, db[i]);
  if (peak - db[lowest] < ATTACK_MIN_RISE_DB) return onset_secs;
  int speaks = lowest;
  while (db[speaks] < peak - ATTACK_SPEAKS_DB) ++speaks;
  double secs = static_cast<double>(first + int64_t{speaks} * ATTACK_HOP_SAMPLES) / ANALYSIS_RATE;
  return std::clamp(secs, onset_secs, latest_secs);
}
