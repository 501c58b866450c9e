// tembrook-cli predict: replays a take's observed onsets (its true onsets,
// else its alignment, or any "name seconds" file) into the belief network
// one by one, in time order, and shows after each where the next
// accompaniment note is expected; then how close the predictions of the
// accompaniment notes that sound with solo notes came to the soloist.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/paths.h"
#include "engine/core/read_file.h"
#include "engine/measure/statistics.h"
#include "engine/prediction/example.h"
#include "engine/prediction/replay.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"
#include "tools/cli/args.h"
#include "tools/cli/commands.h"
#include "tools/cli/piece_arg.h"
#include "tools/cli/take_arg.h"

namespace {

// Reads the named option as a score position. If the option is absent, `fallback` is used as it
// is, without the checks below. If the text does not parse, or parses to a rational whose
// denominator is zero or negative, it prints a message and returns false so the caller can exit
// with status 1.
bool read_position(const Args& args, const char* name, RAT fallback, RAT* out) {
  auto text = args.option(name);
  if (!text) {
    *out = fallback;
    return true;
  }
  *out = pos_from_string(text->c_str());
  if (rat_is_invalid(*out) || out->den <= 0) {
    std::fprintf(stderr, "predict: no position %s in this piece\n", text->c_str());
    return false;
  }
  return true;
}

// The onsets the TAKE word stands for: a "name seconds" file given by its
// path as it is, else the take's true onsets (".truth"), else its
// alignment (".atm"). A take names its player, whose model predicts.
bool onsets_path(const Args& args, const std::string& tag, std::string* player, std::string* path) {
  // The TAKE word is the second positional. cmd_predict's `args.problem(2, 2, ...)` has already
  // ensured there are exactly two positionals, so indexing [1] is in range.
  const std::string& word = args.positional()[1];
  // A path with a slash that ends in a take's audio extension names a take's recording, not an
  // onsets file. For example, an existing "dir/x.raw" still goes through take resolution, so its
  // .truth or .atm is read instead of the audio.
  const bool take_audio = word.find('/') != std::string::npos &&
                          (word.ends_with(".48k") || word.ends_with(".raw") || word.ends_with(".wav"));
  if (is_file(word) && !take_audio) {
    *path = word;
    return true;
  }
  // A word with a slash is a path, not a take name. If neither it nor it with ".raw" added exists,
  // it is reported as missing here rather than being looked up as a take.
  if (word.find('/') != std::string::npos && !is_file(word) && !is_file(word + ".raw")) {
    std::fprintf(stderr, "predict: no file %s\n", word.c_str());
    return false;
  }
  std::string name;
  // `cmd_predict` resolves the player with an empty default, so an empty player here means none
  // was chosen. "default" is then used for the take lookup.
  if (player->empty()) *player = "default";
  // `resolve_take` may set `player` to the take's own player. The flag tells it whether `--player`
  // was given explicitly.
  if (!resolve_take("predict", word, tag, args.option("player").has_value(), player, &name)) return false;
  const std::string stem = player_piece_folder(*player, tag) + name;
  // The true onsets are preferred; the alignment is read only when no .truth file exists beside
  // the take.
  for (const char* ext : {".truth", ".atm"}) {
    if (!is_file(stem + ext)) continue;
    *path = stem + ext;
    std::printf("onsets of take %s: %s\n", name.c_str(), path->c_str());
    return true;
  }
  // This separates two failures: the take itself does not exist (no .raw or .48k), or the take
  // exists but has neither onsets file to replay.
  if (!is_file(stem + ".raw") && !is_file(stem + ".48k"))
    std::fprintf(stderr, "predict: no take %s of %s (tembrook-cli takes %s lists them)\n", name.c_str(),
                 player->c_str(), tag.c_str());
  else
    std::fprintf(stderr, "predict: take %s has no onsets to replay: no .truth and no alignment (tembrook-cli align %s %s)\n",
                 name.c_str(), tag.c_str(), name.c_str());
  return false;
}

}  // namespace

int cmd_predict(const std::vector<std::string>& words) {
  Args args(words, {});
  if (const std::string why = args.problem(2, 2, {"from", "to", "player", "accomp-truth"}); !why.empty())
    return usage_error("predict", why);
  PIECE_LOAD load;
  std::string onsets;
  // The order matters. The piece gives the tag that `onsets_path` needs, and the player is
  // resolved with an empty default so that `onsets_path` can fill it from the take.
  if (!resolve_piece("predict", args.positional()[0], &load.folder, &load.tag) ||
      !resolve_player("predict", args, "", &load.player) || !onsets_path(args, load.tag, &load.player, &onsets))
    return 1;
  EXAMPLE parse, accomp_truth;
  if (!read_data_observation(onsets.c_str(), &parse)) {
    std::fprintf(stderr, "predict: %s\n", cannot_read(onsets).c_str());
    return 1;
  }
  // An onsets file that reads but holds no names is rejected before the piece is loaded.
  if (parse.count() == 0) {
    std::fprintf(stderr, "predict: %s holds no note times\n", onsets.c_str());
    return 1;
  }
  auto truth_path = args.option("accomp-truth");
  // The `--accomp-truth` table is optional. When it is given, it must read, or the command stops
  // before the piece is loaded.
  if (truth_path && !read_data_observation(truth_path->c_str(), &accomp_truth)) {
    std::fprintf(stderr, "predict: %s\n", cannot_read(*truth_path).c_str());
    return 1;
  }
  // This is set before `load_piece_saying_why` reads `load`.
  load.prediction = true;
  if (!load_piece_saying_why("predict", load)) return 1;
  // Both kinds of note are needed: the steps are driven by solo onsets and report accompaniment
  // notes.
  if (score.num_accomp == 0 || score.num_solo == 0) {
    std::fprintf(stderr, "predict: the piece needs solo and accompaniment notes\n");
    return 1;
  }
  RAT first, last, from, to;
  whole_piece_range(&first, &last);
  // With no `--from` or `--to`, the replay covers the whole piece from `first` to `last`.
  if (!read_position(args, "from", first, &from) || !read_position(args, "to", last, &to)) return 1;

  const REPLAY replay = replay_onsets(parse, from, to);
  if (replay.unknown_names) std::printf("%d names of the parse are not notes of the piece\n", replay.unknown_names);
  std::vector<double> errors_ms;
  for (const REPLAY_STEP& step : replay.steps) {
    // A non-negative `coincident` marks an accompaniment note that sounds with this solo note. For
    // example, predicted 12.345 s against soloist 12.300 s prints +45.0 ms. Only the absolute
    // value is kept, so early and late errors don't cancel in the median.
    if (step.coincident >= 0) {
      const double error_ms = 1000.0 * (step.coincident_predicted - step.time);
      errors_ms.push_back(std::fabs(error_ms));
      std::printf("  %-24s predicted %9.3f  soloist %9.3f  %+7.1f ms\n", score.accomp[step.coincident].name,
                  step.coincident_predicted, step.time, error_ms);
    }
    // There are three cases: no accompaniment note remains; a finite variance prints the mean and
    // standard deviation; a non-finite variance prints "unknown".
    if (step.next < 0)
      std::printf("%-24s %9.3f  (no accompaniment note left)\n", step.name, step.time);
    else if (std::isfinite(step.next_variance))
      std::printf("%-24s %9.3f  next %-24s at %9.3f sd %.3f\n", step.name, step.time,
                  score.accomp[step.next].name, step.next_mean, std::sqrt(step.next_variance));
    else
      std::printf("%-24s %9.3f  next %-24s unknown\n", step.name, step.time, score.accomp[step.next].name);
  }
  // This second summary appears only with `--accomp-truth`. It compares the replay against the
  // accompaniment's recorded times rather than against the soloist.
  if (truth_path) {
    const std::vector<double> truth_ms = replay_errors_ms(replay, accomp_truth);
    std::printf("predict: accomp_truth=%zu median_ms=%.1f p95_ms=%.1f\n", truth_ms.size(),
                percentile(truth_ms, 0.5), percentile(truth_ms, 0.95));
  }
  std::printf("predict: coincident=%zu median_ms=%.1f p95_ms=%.1f\n", errors_ms.size(),
              percentile(errors_ms, 0.5), percentile(errors_ms, 0.95));
  return 0;
}
