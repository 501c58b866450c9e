/*
 * Builds the two click shapes once at start-up and mixes them into a performance's output by
 * sample position. set_count_in fills the plan before the performance and ends with a release
 * fence. add_count_in is called once per hop; it maps each sample to its beat and its offset into
 * that beat, and adds a click to both channels.
 */
#include "engine/audio/count_in.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/audio/audio_format.h"

namespace {

constexpr int CLICK_SAMPLES = DEVICE_RATE * 30 / 1000;  // 30 ms
constexpr float CLICK_LEVEL = 0.25f;                      // -6 dBFS: the mixer's full scale is 0.5

// Decaying sines: 1 kHz, and 1.5 kHz for a bar's first beat.
struct CLICKS {
  float plain[CLICK_SAMPLES];
  float accent[CLICK_SAMPLES];
  CLICKS() {
    for (int i = 0; i < CLICK_SAMPLES; ++i) {
      const double t = double(i) / DEVICE_RATE, envelope = std::exp(-t / 0.006);
      plain[i] = static_cast<float>(CLICK_LEVEL * envelope * std::sin(2 * M_PI * 1000 * t));
      accent[i] = static_cast<float>(CLICK_LEVEL * envelope * std::sin(2 * M_PI * 1500 * t));
    }
  }
};
const CLICKS clicks;

// Written before the performance starts, read by its callback.
struct PLAN {
  int beats = 0;
  int64_t beat_samples = 0;
  uint32_t accents = 0;
};
PLAN plan;

}  // namespace

void set_count_in(int beats, double beat_secs, uint32_t accents) {
  plan.beats = std::clamp(beats, 0, MAX_COUNT_IN_BEATS);
  // A beat is at least one click long, so clicks never overlap: 0.5 s gives 24000 samples.
  plan.beat_samples = std::max<int64_t>(CLICK_SAMPLES, std::llround(beat_secs * DEVICE_RATE));
  plan.accents = accents;
  std::atomic_thread_fence(std::memory_order_release);
}

int64_t count_in_samples() { return plan.beats * plan.beat_samples; }

void add_count_in(int32_t hop_index, int hop, float* left, float* right) {
  const int64_t first = static_cast<int64_t>(hop_index) * hop;
  if (first >= count_in_samples()) return;
  for (int i = 0; i < hop; ++i) {
    const int64_t s = first + i;
    // With 24000-sample beats, sample 49000 is beat 2, 1000 samples in, which is within the
    // 1440-sample click.
    const int64_t beat = s / plan.beat_samples, into = s % plan.beat_samples;
    if (beat >= plan.beats || into >= CLICK_SAMPLES) continue;
    const float v = (plan.accents >> beat & 1u) ? clicks.accent[into] : clicks.plain[into];
    left[i] += v;
    right[i] += v;
  }
}
