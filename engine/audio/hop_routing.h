// Where a finished orchestra hop goes during a performance: into the
// orchestra's 8 kHz copy (live), through the stereo mixer to the device's
// output buffers (in the synthetic performance mixed with the take's
// soloist), and queued for the take's ".48o".
//
// Real-time entry point (route_hop): no allocation, no locks, no disk.
#pragma once

#include <cstdint>
#include <string>

#include "engine/audio/audio_format.h"
#include "engine/audio/solo_readahead.h"
#include "engine/core/settings.h"

struct HOP_ROUTING {
  MIX_MODE mix;  // the output mix in force for this performance
  float gain = 1;  // on its inputs, levelling the orchestra
  // The synthetic performance's soloist: the take's ".48k" when open, else
  // its 8 kHz recording brought back to 48 kHz.
  SOLO_READAHEAD solo_48k;
  float solo[VOCODER_HOP];
};

extern HOP_ROUTING hop_routing;

// The output mix for the performance about to start, and the gain on the
// orchestra (and a synthetic soloist) before it.
void set_performance_mix(const MIX_MODE& mix, float gain = 1);

// The synthetic performance's soloist from a take's ".48k": the io thread
// keeps it read ahead (refill), the callback takes from it. Without it the
// take's 8 kHz recording plays instead. Not real-time.
bool open_hop_soloist(const std::string& path);
void refill_hop_soloist();
void close_hop_soloist();

// One hop by rate_control.mode (live, with the count-in's clicks when the
// soloist leads): `hop_index` counts the hops of the
// performance from 0; `left` and `right` take VOCODER_HOP samples each.
void route_hop(const int16_t* hop, int32_t hop_index, float* left, float* right);
