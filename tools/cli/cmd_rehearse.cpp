// tembrook-cli rehearse: a whole rehearsal without a sound card. The file
// device plays the soloist's recording into the live path as a microphone
// would; the orchestra follows; the take is written and aligned; the report
// compares when the orchestra sounded each note it shares with the soloist
// with when the soloist truly played it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/take_training.h"
#include "engine/audio/audio_state.h"
#include "engine/audio/orchestra_source.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/audio/rate_control.h"
#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"
#include "engine/measure/statistics.h"
#include "engine/measure/true_onsets.h"
#include "engine/performance/device_callback.h"
#include "engine/performance/live_performance.h"
#include "engine/performance/performance_state.h"
#include "engine/prediction/belief_network.h"
#include "engine/prediction/network_build.h"
#include "engine/prediction/prediction.h"
#include "engine/prediction/timing_ops.h"
#include "engine/score/piece.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"
#include "engine/takes/accomp_files.h"
#include "engine/takes/take_state.h"
#include "platform/audio/file_device.h"
#include "tools/cli/args.h"
#include "tools/cli/commands.h"
#include "tools/cli/ensemble_report.h"
#include "tools/cli/piece_arg.h"

namespace {

bool parse_int(const std::string& text, long lo, long hi, long* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

int usage() {
  std::fprintf(stderr,
               "usage: tembrook-cli rehearse PIECE --soloist FILE|TAKE [--from POS --to POS] [--paced] "
               "[--out OUT.wav] [--truth FILE] [--player NAME] [--buffer N] [--offset SAMPLES] "
               "[--stop-after SECS] [--train] [--instrument NAME]\n");
  return 2;
}

}  // namespace

int cmd_rehearse(const std::vector<std::string>& words) {
  Args args(words, {"paced", "train"});
  const auto soloist_word = args.option("soloist");
  if (args.positional().size() != 1 || !soloist_word || !args.missing_value().empty() ||
      !args.unknown({"soloist", "from", "to", "paced", "out", "truth", "player", "buffer", "offset",
                     "stop-after", "train", "instrument"})
           .empty() ||
      args.option("from").has_value() != args.option("to").has_value())
    return usage();
  long buffer = 1024, offset = 2048, stop_after = 0;
  if ((args.option("buffer") && !parse_int(*args.option("buffer"), 1, 16384, &buffer)) ||
      (args.option("offset") && !parse_int(*args.option("offset"), 0, 48000, &offset)) ||
      (args.option("stop-after") && !parse_int(*args.option("stop-after"), 1, 100000, &stop_after)))
    return usage();

  PIECE_LOAD load;
  if (!resolve_piece("rehearse", args.positional()[0], &load.folder, &load.tag) ||
      !resolve_player("rehearse", args, "default", &load.player) ||
      !resolve_instrument("rehearse", args, &load.instrument))
    return 1;
  load.listening = load.prediction = load.orchestra = true;
  if (!load_piece_saying_why("rehearse", load)) return 1;
  const std::string& tag = load.tag;
  const std::string& player = load.player;

  // A soloist named by its take (in this player's folder) brings its truth.
  std::string soloist = *soloist_word;
  std::string truth_path = args.option("truth").value_or("");
  if (!is_file(soloist) && is_safe_name(soloist) && is_file(take_file_of(soloist, "48k"))) {
    if (truth_path.empty() && is_file(take_file_of(soloist, "truth"))) truth_path = take_file_of(soloist, "truth");
    soloist = take_file_of(soloist, "48k");
  }
  if (!is_file(soloist)) {
    std::fprintf(stderr, "rehearse: no soloist recording %s\n", soloist_word->c_str());
    return 1;
  }
  TRUE_ONSETS truth;
  if (!truth_path.empty()) truth = read_true_onsets(truth_path);

  RAT start = score.num_solo > 0 ? score.solo[0].wholerat : RAT{0, 1};
  RAT end = score.num_accomp > 0 ? score.accomp[score.num_accomp - 1].wholerat : start;
  if (args.option("from")) {
    start = string2wholerat(args.option("from")->c_str());
    end = string2wholerat(args.option("to")->c_str());
  }

  // The timing model of this player and piece, over the range.
  build_trees_in_range(start, end);

  FILE_DEVICE_SETTINGS device_settings;
  device_settings.soloist = soloist;
  device_settings.output = args.option("out").value_or("");
  device_settings.paced = args.flag("paced");
  device_settings.buffer_samples = static_cast<int>(buffer);
  device_settings.offset = static_cast<int32_t>(offset);
  // A rehearsal from the middle starts the soloist's recording a second
  // before the range's first note, as a player would come in.
  device_settings.soloist_start = soloist_start_samples(start, truth);
  static FILE_DEVICE device;
  file_device_init(&device, device_settings);

  vocoder_init();
  static ORCHESTRA_SOURCE source;
  source = orchestra_source_of(audio.orchestra);
  vocoder_set_source(&source);

  // The delay before a performance, as the settings ask.
  std::this_thread::sleep_for(std::chrono::seconds(settings.delay_secs));
  PERFORMANCE_REQUEST request;
  request.start_pos = start;
  request.end_pos = end;
  request.device = &device.ops;
  if (!begin_live_performance(request)) {
    std::fprintf(stderr, "rehearse: Couldn't access audio device.\n");
    file_device_close(&device);
    return 1;
  }
  std::printf("rehearsal of %s by %s from %s to %s, soloist %s (%s, buffer %ld, offset %ld)\n", tag.c_str(),
              player.c_str(), pos_string(start).c_str(), pos_string(end).c_str(), soloist.c_str(),
              device_settings.paced ? "paced" : "fast", buffer, offset);
  if (stop_after > 0) {
    // The user's stop, once the device has played that long.
    while (device.device_samples.load() < stop_after * DEVICE_RATE && !performance.done_recording.load())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop_performance();
  }
  const PERFORMANCE_END ended = finish_performance(true);
  file_device_close(&device);

  std::printf("take %s: %d frames (%.2f s)%s\n", take.name, ended.frames, ended.frames * 0.032,
              ended.aligned ? ", aligned" : "");
  if (ended.interrupted == STOPPED_BY_USER) std::printf("stopped by the user; the take is kept\n");
  std::printf("largest callback %.3f ms, largest frame %.3f ms, late buffers %ld, io overruns %ld\n",
              callback_device.max_callback_ns.load() * 1e-6, performance.max_frame_ns.load() * 1e-6,
              static_cast<long>(device.late_buffers.load()),
              static_cast<long>(audio.solo_48k.overruns.load() + audio.orchestra_48o.overruns.load()));
  // From each solo onset entered into prediction to rate control acting on it.
  std::vector<double> onset_to_rate_ms;
  for (int32_t i = 0; i < performance.onset_to_rate_count.load(); ++i)
    onset_to_rate_ms.push_back(performance.onset_to_rate_ns[i] * 1e-6);
  if (!onset_to_rate_ms.empty())
    std::printf("solo onset to new rate: median %.3f ms, p99 %.3f ms (%zu onsets)\n",
                percentile(onset_to_rate_ms, 0.5), percentile(onset_to_rate_ms, 0.99), onset_to_rate_ms.size());
  // The orchestra is heard one regrouped block plus the device's offset
  // after the output time line says.
  ENSEMBLE_CLOCKS clocks;
  clocks.heard_after = (VOCODER_HOP + offset) / double(DEVICE_RATE);
  clocks.soloist_from = device_settings.soloist_start / double(DEVICE_RATE);
  print_ensemble_report(stdout, ensemble_report(truth, clocks, take.range.firstnote, take.range.lastnote,
                                                rate_control.first_accomp, rate_control.last_accomp));
  if (args.flag("train")) {
    // As saving the rehearsal with its alignment verified and marked as a
    // training example: the take joins the list and the model is retrained.
    if (!ended.aligned) {
      std::fprintf(stderr, "rehearse: the take could not be aligned; it is not used for training\n");
      return 1;
    }
    const TIMING_TRAINING_REPORT report = train_on_verified_take(take.name);
    std::printf("trained the timing model of %s on %zu takes; wrote %s\n", player.c_str(),
                report.examples.size(), report.written.c_str());
  }
  if (ended.interrupted == DEVICE_PROBLEM) {
    std::fprintf(stderr, "rehearse: %s\n", ended.status);
    return 2;
  }
  return 0;
}
