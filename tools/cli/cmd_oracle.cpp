// tembrook-cli oracle: renders a take's accompaniment as it would have
// sounded had prediction known the soloist's real timing, from the take's
// alignment, into the take's ".48o". export-wav then gives the stereo take.
#include <cstdio>
#include <string>

#include "engine/audio/audio_state.h"
#include "engine/audio/oracle_render.h"
#include "engine/audio/orchestra_source.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/audio/piece_audio.h"
#include "engine/audio/rate_control.h"
#include "engine/core/paths.h"
#include "engine/performance/background_worker.h"
#include "engine/prediction/belief_network.h"
#include "engine/prediction/network_build.h"
#include "engine/prediction/prediction.h"
#include "engine/score/score_model.h"
#include "engine/takes/accomp_files.h"
#include "engine/takes/take_state.h"
#include "tools/cli/args.h"
#include "tools/cli/take_arg.h"

namespace {

float take_secs = 0;

int render_job() {
  return oracle_render_48o(take_file("48o"), take.range.start, take.range.end, take_secs) ? 0 : 1;
}

void show_progress() {
  static int shown = -1;
  const int percent = static_cast<int>(rate_control.progress.load() * 100);
  if (percent / 10 == shown / 10) return;
  shown = percent;
  std::printf("oracle: %d %%\n", percent);
  std::fflush(stdout);
}

}  // namespace

int cmd_oracle(const std::vector<std::string>& words) {
  Args args(words, {});
  if (args.positional().size() != 2 || !args.unknown({"player"}).empty() ||
      !args.missing_value().empty()) {
    std::fprintf(stderr, "usage: tembrook-cli oracle PIECE TAKE [--player NAME]\n");
    return 2;
  }
  TAKE_REQUEST request;
  if (!take_request("oracle", args, &request)) return 1;
  request.piece.prediction = request.piece.orchestra = true;
  OPENED_TAKE opened;
  std::string failure;
  if (!open_recorded_take(request, &opened, &failure)) {
    std::fprintf(stderr, "oracle: %s\n", failure.c_str());
    return 1;
  }
  if (!path_exists(take_file("atm"))) {
    std::fprintf(stderr, "oracle: take %s has no alignment; run tembrook-cli align first\n",
                 opened.name.c_str());
    return 1;
  }
  set_accomp_range(take.range.start, take.range.end);
  oracle_targets(take_file("atm").c_str(), rate_control.first_accomp, rate_control.last_accomp);

  vocoder_init();
  static ORCHESTRA_SOURCE source;
  source = orchestra_source_of(audio.orchestra);
  vocoder_set_source(&source);
  take_secs = static_cast<float>(opened.secs);
  if (!background_run(render_job) || background_wait(show_progress) != 0) {
    std::fprintf(stderr, "oracle: couldn't write %s\n", take_file("48o").c_str());
    return 1;
  }
  std::printf("oracle: wrote %s (%.2f s)\n", take_file("48o").c_str(), take_secs);
  return 0;
}
