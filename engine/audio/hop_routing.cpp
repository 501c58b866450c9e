/*
 * Routes each finished orchestra hop during a performance. In live mode the hop is also added to
 * the 8 kHz orchestra copy. In synthetic mode it is mixed with a soloist, taken from the
 * read-ahead ".48k" or from the upsampled 8 kHz recording. The hop is queued for ".48o" when that
 * file is open. set_performance_mix and open_hop_soloist are called before the performance; refill
 * and close run on the io thread.
 */
#include "engine/audio/hop_routing.h"

#include "engine/audio/audio_state.h"
#include "engine/audio/count_in.h"
#include "engine/audio/rate_control.h"
#include "engine/audio/stereo_mix.h"
#include "engine/audio/upsample.h"

HOP_ROUTING hop_routing;

namespace {

void take_soloist(int32_t hop_index) {
  // An open ".48k" wins. Otherwise the take's 8 kHz soloist, limited to the frames recorded so
  // far, is brought back to 48 kHz for this hop.
  if (hop_routing.solo_48k.file) {
    solo_readahead_take(&hop_routing.solo_48k, hop_routing.solo);
    return;
  }
  upsample_solo_hop(audio.recording.solo, static_cast<int64_t>(audio.recording.frames) * FRAME_SAMPLES,
                    hop_index, hop_routing.solo);
}

}  // namespace

void set_performance_mix(const MIX_MODE& mix, float gain) {
  hop_routing.mix = mix;
  hop_routing.gain = gain;
}

bool open_hop_soloist(const std::string& path) { return solo_readahead_open(&hop_routing.solo_48k, path); }

void refill_hop_soloist() {
  if (hop_routing.solo_48k.file) solo_readahead_refill(&hop_routing.solo_48k);
}

void close_hop_soloist() {
  if (hop_routing.solo_48k.file) solo_readahead_close(&hop_routing.solo_48k);
}

void route_hop(const int16_t* hop, int32_t hop_index, float* left, float* right) {
  // The mode is read once, so every branch in this hop follows the same mode.
  const PERFORMANCE_MODE mode = rate_control.mode;
  if (mode == LIVE_MODE)
    orchestra_copy_add(&audio.orchestra_copy, hop, VOCODER_HOP, audio.recording.orchestra, RECORDING_SAMPLES);
  const bool with_soloist = mode == SYNTH_MODE;
  if (with_soloist) take_soloist(hop_index);
  const float gain = hop_routing.gain;
  for (int i = 0; i < VOCODER_HOP; ++i) {
    // With no soloist in the output the orchestra feeds both of the mixer's inputs.
    const float orchestra = gain * sample_to_float(hop[i]);
    const STEREO lr = stereo_mix(with_soloist ? gain * hop_routing.solo[i] : orchestra, orchestra, hop_routing.mix);
    left[i] = lr.left;
    right[i] = lr.right;
  }
  // The count-in leads the soloist in while the orchestra waits for the entry.
  if (mode == LIVE_MODE && !rate_control.orchestra_first) add_count_in(hop_index, VOCODER_HOP, left, right);
  if (audio.orchestra_48o.file) io_push(&audio.orchestra_48o, hop);
}
