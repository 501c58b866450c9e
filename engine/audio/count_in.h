// The count-in: clicks of a bar or so before the soloist's entry, mixed
// into a performance's output from its first hop, while the orchestra
// waits for the soloist. A bar's first beat clicks higher.
//
// Real-time entry point (add_count_in): no allocation, no locks, no disk.
#pragma once

#include <cstdint>

constexpr int MAX_COUNT_IN_BEATS = 32;

// The clicks of the next performance: `beats` of `beat_secs` each, those
// whose bit is set in `accents` on a bar's first beat. 0 beats: none. Set
// before the performance starts.
void set_count_in(int beats, double beat_secs, uint32_t accents);
// From the first click to the beat after the last, in 48 kHz samples; 0
// without a count-in.
int64_t count_in_samples();

// Adds the clicks that fall in hop `hop_index` (of `hop` samples from the
// performance's start) to both channels.
void add_count_in(int32_t hop_index, int hop, float* left, float* right);
