// Where a finished vocoder hop goes: given by the caller (the device output,
// a file, a test's buffer). Called on the vocoder's thread, so a sink used in
// a performance must itself be real-time safe.
#pragma once

#include <cstdint>

#include "engine/audio/audio_format.h"

struct HOP_SINK {
  void* context = nullptr;
  // The orchestra hop, mono 16-bit, as it goes to the stereo mixer and ".48o".
  void (*orchestra_hop)(void* context, const int16_t* hop, int num_samples) = nullptr;
};
