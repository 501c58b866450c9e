// The two 8000 Hz signals of the current take that listening reads: the solo
// signal (the microphone) and the accompaniment reference signal (the
// accompaniment as it was played, in step with the solo signal). Both are
// held whole in memory by their owner; listening only reads them.
#pragma once

#include <cstdint>

struct LISTENING_SIGNALS {
  const int16_t* solo = nullptr;
  const int16_t* reference = nullptr;  // may be null: silence
  int64_t num_samples = 0;             // samples readable in both
};

extern LISTENING_SIGNALS listening_signals;

// Hands listening the take's signals. The arrays must outlive their use;
// live recording calls it again as the solo signal grows.
void set_listening_signals(const int16_t* solo, const int16_t* reference, int64_t num_samples);

// The sample as a real in [-0.5, 0.5): s / 65536. Past the end reads 0, so
// that a caller's mistake costs silence rather than a wild read.
inline float solo_sample(int64_t i) {
  return i < listening_signals.num_samples ? listening_signals.solo[i] / 65536.0f : 0.0f;
}
inline float reference_sample(int64_t i) {
  if (listening_signals.reference == nullptr || i >= listening_signals.num_samples) return 0.0f;
  return listening_signals.reference[i] / 65536.0f;
}
