#include "engine/audio/hop_routing.h"

#include "engine/audio/audio_state.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/audio/rate_control.h"
#include "engine/audio/stereo_mix.h"
#include "engine/audio/upsample.h"

HOP_ROUTING hop_routing;

namespace {

void take_soloist(HOP_ROUTING* routing) {
  if (routing->solo_48k.file) {
    solo_readahead_take(&routing->solo_48k, routing->solo);
    return;
  }
  upsample_solo_hop(audio.recording.solo, static_cast<int64_t>(audio.recording.frames) * FRAME_SAMPLES_8K,
                    vocoder.hop_counter.load(std::memory_order_relaxed), routing->solo);
}

void route_hop(void* context, const int16_t* hop, int num_samples) {
  auto* routing = static_cast<HOP_ROUTING*>(context);
  const PERFORMANCE_MODE mode = rate_control.mode;
  if (mode == LIVE_MODE)
    orchestra_copy_add(&audio.orchestra_copy, hop, num_samples, audio.recording.orchestra,
                       RECORDING_SAMPLES);
  if (mode != ORACLE_MODE && routing->output.stereo_hop) {
    const bool with_soloist = mode == SYNTH_MODE;
    if (with_soloist) take_soloist(routing);
    for (int i = 0; i < num_samples; ++i) {
      // With no soloist in the output the orchestra feeds both of the mixer's inputs.
      const float orchestra = sample_to_float(hop[i]);
      const STEREO lr = stereo_mix(with_soloist ? routing->solo[i] : orchestra, orchestra, routing->mix);
      routing->left[i] = lr.left;
      routing->right[i] = lr.right;
    }
    routing->output.stereo_hop(routing->output.context, routing->left, routing->right, num_samples);
  }
  if (!audio.orchestra_48o.file) return;
  if (mode == ORACLE_MODE)
    write_io_buff(&audio.orchestra_48o, hop);
  else
    io_push(&audio.orchestra_48o, hop);
}

}  // namespace

HOP_SINK performance_hop_sink(HOP_OUTPUT output, const MIX_MODE& mix) {
  hop_routing.output = output;
  hop_routing.mix = mix;
  return HOP_SINK{&hop_routing, route_hop};
}
