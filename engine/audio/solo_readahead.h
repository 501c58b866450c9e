// The soloist of a synthetic performance, read ahead from the take's ".48k"
// so that the hop that mixes it in never waits for the disk: a ring of 20
// hops, filled when the performance is prepared and topped up by a thread
// that may block.
//
// Real-time entry point (solo_readahead_take): no allocation, no locks, no
// disk. One thread takes, one refills.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/audio/audio_format.h"
#include "engine/core/spsc_ring.h"

constexpr int SOLO_READAHEAD_HOPS = 20;

struct SOLO_HOP {
  int16_t sample[VOCODER_HOP];
};

struct SOLO_READAHEAD {
  FILE* file = nullptr;
  // The file's stdio buffer: a read from the disk every 32 hops, not every other one.
  char file_buffer[32 * VOCODER_HOP * sizeof(int16_t)];
  SpscRing<SOLO_HOP, SOLO_READAHEAD_HOPS> hops;  // the refill produces, the taker consumes
};

// Opens the ".48k" and fills the ring; false when it cannot be opened.
bool solo_readahead_open(SOLO_READAHEAD* r, const std::string& path);

// Reads into every free slot; past the file's end the soloist is silent.
void solo_readahead_refill(SOLO_READAHEAD* r);

// The next hop of the soloist; silence when the ring has run dry (the
// refill fell behind), which returns false.
bool solo_readahead_take(SOLO_READAHEAD* r, float* out);

void solo_readahead_close(SOLO_READAHEAD* r);
