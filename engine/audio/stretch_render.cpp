/*
 * Drives the vocoder over an orchestra source at one fixed rate and unit gain, hop by hop, then
 * detaches the sink. It returns the vocoder's hop count.
 */
#include "engine/audio/stretch_render.h"

#include <cmath>

#include "engine/audio/phase_vocoder.h"

int render_stretched(const ORCHESTRA_SOURCE& source, float rate, float tuning, float max_secs,
                     HOP_SINK sink) {
  if (!(rate >= 0) || !std::isfinite(rate) || (rate == 0 && max_secs <= 0)) return 0;
  vocoder_init();
  vocoder_reset();
  vocoder_set_source(&source);
  vocoder_set_sink(sink);
  vocoder.tuning = tuning;
  vocoder.gain = 1;
  vocoder.rate = rate;
  const float end_secs = (source.num_hops - END_MARGIN_HOPS) * HOP_SECS;
  while (max_secs > 0 ? output_time() < max_secs : vocoder.orchestra_time < end_secs) render_one_hop();
  vocoder_set_sink(HOP_SINK{});
  return vocoder.hop_counter;
}
