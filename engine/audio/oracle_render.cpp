#include "engine/audio/oracle_render.h"

#include "engine/audio/audio_state.h"
#include "engine/audio/hop_routing.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/audio/rate_control.h"
#include "engine/core/log.h"
#include "engine/score/score_model.h"

void oracle_render(RAT start_pos, RAT end_pos, float take_secs, HOP_SINK sink) {
  rate_control.mode = ORACLE_MODE;
  set_accomp_range(start_pos, end_pos);
  const HOP_SINK previous_sink = vocoder.sink;
  vocoder_set_sink(sink);
  vocoder_reset();
  vocoder.gain = 0;

  // Output time 0 is the start of the take.
  const ACCOMP_NOTE& first = score.accomp[rate_control.first_accomp];
  vocoder.orchestra_time = first.orchestra_time - first.target_time;

  rate_control.progress = 0;
  while (output_time() < take_secs) {
    apply_gain_rule();
    rate_control.progress = output_time() / take_secs;
    render_one_hop();
    const int cur = rate_control.cur_accomp;
    if (cur <= rate_control.last_accomp && vocoder.orchestra_time >= score.accomp[cur].orchestra_time)
      rate_control.cur_accomp = cur + 1;
    set_rate();
    const int now_cur = rate_control.cur_accomp;
    log_line("%d pos = %f rate = %f cur_accomp = %d last = %d target = %f", vocoder.hop_counter.load(),
             vocoder.orchestra_time.load(), vocoder.rate.load(), now_cur, rate_control.last_accomp,
             now_cur < score.num_accomp ? score.accomp[now_cur].target_time : 0.0f);
  }
  rate_control.progress = 1;
  vocoder_set_sink(previous_sink);
}

bool oracle_render_48o(const std::string& path, RAT start_pos, RAT end_pos, float take_secs) {
  if (!io_open(&audio.orchestra_48o, path, 2 * VOCODER_HOP)) return false;
  // Nothing is heard, so the output mix does not matter.
  oracle_render(start_pos, end_pos, take_secs, performance_hop_sink(HOP_OUTPUT{}, MIX_MODE{}));
  return io_close(&audio.orchestra_48o);
}
