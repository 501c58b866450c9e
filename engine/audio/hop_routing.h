// Where a finished orchestra hop goes during a performance: into the
// orchestra's 8 kHz copy (live), through the stereo mixer to the audio
// output (except in the oracle rendering; in the synthetic performance mixed
// with the take's soloist), and to the take's ".48o" (queued in a live
// performance, written at once by the oracle).
//
// Real-time safe in every mode but the oracle's (which writes to the disk
// and runs on the background worker): no allocation, no locks.
#pragma once

#include "engine/audio/hop_sink.h"
#include "engine/audio/solo_readahead.h"
#include "engine/core/settings.h"

// The device layer's output, given by it: one hop as left and right floats.
struct HOP_OUTPUT {
  void* context = nullptr;
  void (*stereo_hop)(void* context, const float* left, const float* right, int num_samples) = nullptr;
};

struct HOP_ROUTING {
  HOP_OUTPUT output;
  MIX_MODE mix;  // the output mix in force for this performance
  // The synthetic performance's soloist: the take's ".48k" when open, else
  // its 8 kHz recording brought back to 48 kHz.
  SOLO_READAHEAD solo_48k;
  float solo[VOCODER_HOP];
  float left[VOCODER_HOP];
  float right[VOCODER_HOP];
};

extern HOP_ROUTING hop_routing;

// Routes by rate_control.mode.
HOP_SINK performance_hop_sink(HOP_OUTPUT output, const MIX_MODE& mix);
