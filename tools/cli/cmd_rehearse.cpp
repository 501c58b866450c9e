// tembrook-cli rehearse: a whole rehearsal without a sound card. The file
// device plays the soloist's recording into the live path as a microphone
// would; the orchestra follows; the take is written and aligned; the report
// compares when the orchestra sounded each note it shares with the soloist
// with when the soloist truly played it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/rehearsal.h"
#include "app/take_training.h"
#include "engine/performance/performance_state.h"
#include "engine/score/positions.h"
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

  RECORDING_REHEARSAL request;
  if (!resolve_piece("rehearse", args.positional()[0], &request.piece.folder, &request.piece.tag) ||
      !resolve_player("rehearse", args, "default", &request.piece.player) ||
      !resolve_instrument("rehearse", args, &request.piece.instrument))
    return 1;
  request.soloist = *soloist_word;
  request.truth = args.option("truth").value_or("");
  request.from = args.option("from").value_or("");
  request.to = args.option("to").value_or("");
  request.output = args.option("out").value_or("");
  request.paced = args.flag("paced");
  request.buffer_samples = static_cast<int>(buffer);
  request.offset_samples = static_cast<int>(offset);
  request.stop_after_secs = stop_after;

  RECORDING_REHEARSAL_REPORT report;
  std::string failure;
  const bool rehearsed = rehearse_recording(request, &report, &failure, [&](const RECORDING_REHEARSAL_REPORT& r) {
    std::printf("rehearsal of %s by %s from %s to %s, soloist %s (%s, buffer %ld, offset %ld)\n",
                request.piece.tag.c_str(), request.piece.player.c_str(), pos_string(r.start).c_str(),
                pos_string(r.end).c_str(), r.soloist.c_str(), request.paced ? "paced" : "fast", buffer, offset);
  });
  if (!rehearsed) {
    std::fprintf(stderr, "rehearse: %s\n", failure.c_str());
    return 1;
  }

  const PERFORMANCE_END& ended = report.ended;
  std::printf("take %s: %d frames (%.2f s)%s\n", report.take.c_str(), ended.frames, ended.frames * 0.032,
              ended.aligned ? ", aligned" : "");
  if (ended.interrupted == STOPPED_BY_USER) std::printf("stopped by the user; the take is kept\n");
  std::printf("largest callback %.3f ms, largest frame %.3f ms, late buffers %ld, io overruns %ld\n",
              report.largest_callback_ms, report.largest_frame_ms, report.late_buffers, report.io_overruns);
  print_ensemble_report(stdout, report.ensemble);
  if (args.flag("train")) {
    // As saving the rehearsal with its alignment verified and marked as a
    // training example: the take joins the list and the model is retrained.
    if (!ended.aligned) {
      std::fprintf(stderr, "rehearse: the take could not be aligned; it is not used for training\n");
      return 1;
    }
    const TIMING_TRAINING_REPORT training = train_on_verified_take(report.take);
    std::printf("trained the timing model of %s on %zu takes; wrote %s\n", request.piece.player.c_str(),
                training.examples.size(), training.written.c_str());
  }
  if (ended.interrupted == DEVICE_PROBLEM) {
    std::fprintf(stderr, "rehearse: %s\n", ended.status);
    return 2;
  }
  return 0;
}
