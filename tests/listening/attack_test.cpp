// Attacks placed where their pitch speaks: a rendered soft attack, its onset
// moved from the token grid to where the new pitch comes within 10 dB of
// its strength.
#include "engine/listening/attack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/listening/graph.h"
#include "engine/listening/signals.h"

namespace {

constexpr double RATE = 8000;
constexpr double CHANGE_SECS = 1.0;
constexpr double RISE_SECS = 0.08;  // -40 dB to full over this, linear in dB
constexpr double SPEAKS_SECS = CHANGE_SECS + RISE_SECS * (40 - ATTACK_SPEAKS_DB) / 40;

void add_tone(std::vector<double>* x, int pitch, double from, double to, double db_at_from,
              double db_per_sec, int harmonics) {
  double f0 = 440 * std::pow(2.0, (pitch - 69) / 12.0);
  for (int64_t k = static_cast<int64_t>(from * RATE); k < static_cast<int64_t>(to * RATE); ++k) {
    double t = k / RATE;
    double db = std::min(0.0, db_at_from + db_per_sec * (t - from));
    double a = 0.1 * std::pow(10, db / 20);
    for (int h = 1; h <= harmonics; ++h) (*x)[k] += a * std::sin(2 * M_PI * f0 * h * t);
  }
}

// Pitch `before` to the change (and `ringing` on to the end at -6 dB), then
// `after` rising from -40 dB over RISE_SECS.
std::vector<int16_t> render(int before, int after, int ringing) {
  std::vector<double> x(static_cast<size_t>(2 * RATE), 0.0);
  add_tone(&x, before, 0, CHANGE_SECS, 0, 0, 3);
  if (ringing != REST_PITCH) add_tone(&x, ringing, CHANGE_SECS, 2, -6, 0, 3);
  add_tone(&x, after, CHANGE_SECS, 2, -40, 40 / RISE_SECS, 3);
  std::vector<int16_t> s(x.size());
  for (size_t k = 0; k < x.size(); ++k) s[k] = static_cast<int16_t>(std::lround(x[k] * 32767));
  return s;
}

}  // namespace

TEST(Attack, OnsetMovesToWhereThePitchSpeaksNeverEarlier) {
  struct Case {
    const char* what;
    int before, after, ringing;
    double placed, latest, expected;
  };
  // Hann windows of 32 ms on a 4 ms hop: within 8 ms of the analytic point.
  for (Case c : {
           Case{"soft attack after another pitch", 69, 72, REST_PITCH, 1.0, 2.0, SPEAKS_SECS},
           Case{"placed a token early", 69, 72, REST_PITCH, 0.968, 2.0, SPEAKS_SECS},
           Case{"repeated pitch re-struck", 72, 72, REST_PITCH, 1.0, 2.0, SPEAKS_SECS},
           Case{"already where it speaks", 69, 72, REST_PITCH, 1.09, 2.0, 1.09},
           // 392 Hz's second harmonic is 261.6 Hz's third: the old note
           // ringing there must not hide the rise.
           Case{"previous pitch rings on a shared harmonic", 60, 67, 60, 1.0, 2.0, SPEAKS_SECS},
       }) {
    std::vector<int16_t> s = render(c.before, c.after, c.ringing);
    set_listening_signals(s.data(), nullptr, static_cast<int64_t>(s.size()));
    EXPECT_NEAR(refine_attack_secs(c.placed, c.latest, c.after, c.before), c.expected, 0.008)
        << c.what;
  }
  // The next note's onset bounds it, however far the pitch still rises.
  std::vector<int16_t> s = render(69, 72, REST_PITCH);
  set_listening_signals(s.data(), nullptr, static_cast<int64_t>(s.size()));
  double bounded = refine_attack_secs(1.0, 1.03, 72, 69);
  EXPECT_GE(bounded, 1.0);
  EXPECT_LE(bounded, 1.03);
  set_listening_signals(nullptr, nullptr, 0);
}

TEST(Attack, NoRiseOrNoPitchKeepsTheOnset) {
  std::vector<double> x(static_cast<size_t>(2 * RATE), 0.0);
  add_tone(&x, 72, 0, 2, 0, 0, 3);  // one steady note: nothing starts
  std::vector<int16_t> s(x.size());
  for (size_t k = 0; k < x.size(); ++k) s[k] = static_cast<int16_t>(std::lround(x[k] * 32767));
  set_listening_signals(s.data(), nullptr, static_cast<int64_t>(s.size()));
  EXPECT_DOUBLE_EQ(refine_attack_secs(1.0, 2.0, 72, 69), 1.0);
  EXPECT_DOUBLE_EQ(refine_attack_secs(1.0, 2.0, REST_PITCH, 72), 1.0);
  EXPECT_DOUBLE_EQ(refine_attack_secs(1.0, 0.9, 72, 69), 1.0);
  // At the take's start the window reaches before the first sample.
  EXPECT_DOUBLE_EQ(refine_attack_secs(0.0, 2.0, 72, REST_PITCH), 0.0);
  set_listening_signals(nullptr, nullptr, 0);
}
