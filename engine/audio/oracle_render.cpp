#include "engine/audio/oracle_render.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/audio/audio_format.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/audio/rate_control.h"
#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/score/note_times.h"
#include "engine/score/score_model.h"

namespace {
constexpr size_t ORACLE_BLOCK_HOPS = 64;  // about 1.4 s of output per write
}  // namespace

void oracle_render(RAT start_pos, RAT end_pos, float take_secs, HOP_SINK sink) {
  rate_control.mode = ORACLE_MODE;
  set_accomp_range(start_pos, end_pos);
  const HOP_SINK previous_sink = vocoder.sink;
  vocoder_set_sink(sink);
  vocoder_reset();
  vocoder.gain = 0;

  // Output time 0 is the start of the take; at rate 1 the first note is
  // heard at its target.
  const ACCOMP_NOTE& first = score.accomp[rate_control.first_accomp];
  vocoder.orchestra_time = first.orchestra_time + vocoder_delay_secs(1) - first.target_time;

  PLAY_POSITION at{rate_control.first_accomp, 0};  // no soloist to wait for
  rate_control.progress = 0;
  while (output_time() < take_secs) {
    apply_gain_rule(at);
    rate_control.progress = output_time() / take_secs;
    render_one_hop();
    const int cur = at.cur_accomp;
    if (cur <= rate_control.last_accomp && vocoder.orchestra_time >= score.accomp[cur].orchestra_time)
      at.cur_accomp = cur + 1;
    if (at.cur_accomp < score.num_accomp) set_rate(at, score.accomp[at.cur_accomp].target_time);
    const int now_cur = at.cur_accomp;
    log_line("%d pos = %f rate = %f cur_accomp = %d last = %d target = %f", vocoder.hop_counter.load(),
             vocoder.orchestra_time.load(), vocoder.rate.load(), now_cur, rate_control.last_accomp,
             now_cur < score.num_accomp ? score.accomp[now_cur].target_time : 0.0f);
  }
  rate_control.progress = 1;
  vocoder_set_sink(previous_sink);
}

namespace {

// The rendered hops gathered and written a block at a time: the rendering
// is not real-time, so it need not go through the io buffer's ring, and a
// write per hop would be a system call per hop. The file replaces the old
// ".48o" only once it is whole.
struct ORACLE_48O {
  AtomicFile file;
  std::vector<int16_t> block = std::vector<int16_t>(ORACLE_BLOCK_HOPS * VOCODER_HOP);
  size_t used = 0;
  bool failed = false;

  void flush() {
    if (used > 0 && !failed && std::fwrite(block.data(), sizeof(int16_t), used, file.file()) != used) {
      failed = true;
      log_line("output error in write_io_buff");
    }
    used = 0;
  }
};

void add_hop(void* context, const int16_t* hop, int num_samples) {
  auto* out = static_cast<ORACLE_48O*>(context);
  if (out->used + num_samples > out->block.size()) out->flush();
  std::memcpy(out->block.data() + out->used, hop, sizeof(int16_t) * num_samples);
  out->used += num_samples;
}

}  // namespace

bool oracle_render_48o(const std::string& path, RAT start_pos, RAT end_pos, float take_secs) {
  ORACLE_48O out;
  if (!out.file.open(path, "wb")) {
    log_line("vcode couldn't open %s", path.c_str());
    return false;
  }
  oracle_render(start_pos, end_pos, take_secs, HOP_SINK{&out, add_hop});
  out.flush();
  if (out.failed || !out.file.commit()) {
    if (!out.failed) log_line("output error in write_io_buff");
    return false;
  }
  return true;
}
