// The orchestra's 8 kHz copy: every sixth output sample's average, written
// at the same frame index as the soloist's 8 kHz signal.
//
// Real-time: orchestra_copy_add runs once per vocoder hop; it allocates
// nothing, takes no lock and never touches the disk.
#pragma once

#include <cstdint>

struct ORCHESTRA_COPY {
  int32_t sum = 0;    // of the samples since the last stored one
  int32_t count = 0;  // how many of them
  int64_t stored = 0; // 8 kHz samples stored since the performance began
};

// At the start of each performance.
void orchestra_copy_reset(ORCHESTRA_COPY* c);

// Adds `count` 48 kHz output samples; every sixth completes one 8 kHz
// sample at dest[stored], dropped once `capacity` is reached.
void orchestra_copy_add(ORCHESTRA_COPY* c, const int16_t* samples, int count, int16_t* dest,
                        int64_t capacity);
