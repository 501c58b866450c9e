// A player's tempo, made up: a smooth, seeded wander around the written
// tempo plus a ritardando at the end. Maps the MIDI file's seconds to the
// seconds of a performance, so rendered notes have exactly known onsets.
#pragma once

#include <cstdint>
#include <vector>

struct TEMPO_CURVE {
  double step_secs = 0.001;        // of score time between entries
  std::vector<double> audio_secs;  // performance time at score time i * step
  double variation = 0;            // the largest deviation of the speed, as a fraction
};

// `variation` 0 picks one from the seed between 0.10 and 0.20.
TEMPO_CURVE make_tempo_curve(double score_secs, uint32_t seed, double variation = 0);

// Performance seconds of a score time; beyond the curve's end the last
// speed continues.
double curve_audio_secs(const TEMPO_CURVE& curve, double score_secs);

// The speed (performance is this many times faster than written) at a score time.
double curve_speed(const TEMPO_CURVE& curve, double score_secs);
