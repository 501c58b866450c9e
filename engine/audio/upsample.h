// The 8 kHz soloist brought back to 48 kHz for one vocoder hop, for takes
// recorded without their ".48k".
//
// Real-time: called once per hop; allocates nothing, no lock, no disk.
#pragma once

#include <cstdint>

// out[i] (i < 1024) is the 8 kHz signal linearly interpolated at the
// fractional index (hop x 1024 + i) / 6, as a float; samples past
// `length` count as silence.
void upsample_solo_hop(const int16_t* solo8k, int64_t length, int64_t hop, float* out);
