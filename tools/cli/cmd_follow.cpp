// tembrook-cli follow, align and evaluate: the score follower's detection
// test over a recorded take, the offline alignment, and both measured
// against the take's true onsets.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/listening/alignment.h"
#include "engine/listening/follower.h"
#include "engine/measure/follower_errors.h"
#include "engine/measure/statistics.h"
#include "engine/score/score_model.h"
#include "engine/takes/parse_files.h"
#include "engine/takes/take_state.h"
#include "tools/cli/args.h"
#include "tools/cli/commands.h"
#include "tools/cli/take_arg.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool usage_ok(const Args& args, size_t min_positional, size_t max_positional,
              const std::vector<std::string>& options) {
  return args.positional().size() >= min_positional && args.positional().size() <= max_positional &&
         args.unknown(options).empty() && args.missing_value().empty();
}

// Runs the alignment and says how fast it was.
bool timed_alignment(const OPENED_TAKE& opened) {
  auto start = std::chrono::steady_clock::now();
  bool ok = align_take();
  double secs = seconds_since(start);
  if (ok)
    std::printf("alignment: %.1f s of audio in %.3f s, %.0f x real time\n", opened.secs, secs,
                secs > 0 ? opened.secs / secs : 0.0);
  return ok;
}

void print_detections() {
  int heard = 0, notes = 0;
  for (int n = follower.first_note; n <= follower.last_note; ++n) {
    const SOLO_NOTE& note = score.solo[n];
    ++notes;
    if (note.detect_token == 0 && note.detect_lag == 0 && !note.heard) {
      std::printf("not reached note %d (%s)\n", n, note.name);
      continue;
    }
    if (note.heard) {
      ++heard;
      std::printf("heard note %d (%s) at %.3f lag %d detected %.3f aligned %.3f\n", n, note.name,
                  note.online_onset_secs, note.detect_lag, note.detect_clock, note.onset_secs);
    } else {
      std::printf("missed note %d (%s) at %.3f lag %d std %.3f\n", n, note.name,
                  note.online_onset_secs, note.detect_lag, note.onset_std_secs);
    }
  }
  std::printf("heard %d of %d notes\n", heard, notes);
}

// The words PIECE TAKE [--from POS --to POS] [--player NAME] and the take
// they name opened: 0, else the command's exit status.
int open_command_take(const char* command, const std::vector<std::string>& words,
                      OPENED_TAKE* opened) {
  Args args(words, {});
  if (!usage_ok(args, 2, 2, {"player", "from", "to", "instrument"})) {
    std::fprintf(stderr,
                 "usage: tembrook-cli %s PIECE TAKE [--from POS --to POS] [--player NAME] "
                 "[--instrument NAME]\n",
                 command);
    return 2;
  }
  return open_take(command, args, opened) ? 0 : 1;
}

}  // namespace

int cmd_follow(const std::vector<std::string>& words) {
  OPENED_TAKE opened;
  if (int status = open_command_take("follow", words, &opened)) return status;
  // The aligned onsets are what the statistics measure the online ones by.
  if (!timed_alignment(opened)) std::printf("Couldn't match audio to score\n");
  auto start = std::chrono::steady_clock::now();
  follow_take();
  double secs = seconds_since(start);
  print_detections();
  std::printf("following: %.1f s of audio in %.3f s, %.0f x real time\n", opened.secs, secs,
              secs > 0 ? opened.secs / secs : 0.0);
  close_take(opened);
  return 0;
}

int cmd_align(const std::vector<std::string>& words) {
  OPENED_TAKE opened;
  if (int status = open_command_take("align", words, &opened)) return status;
  bool ok = timed_alignment(opened);
  if (ok) write_parse();
  close_take(opened);
  if (!ok) {
    std::fprintf(stderr, "Couldn't match audio to score\n");
    return 1;
  }
  std::printf("aligned notes %d to %d of %s: %s\n", follower.first_note, follower.last_note,
              opened.name.c_str(), take_file("times").c_str());
  return 0;
}

int cmd_evaluate(const std::vector<std::string>& words) {
  Args args(words, {"per-note"});
  if (!usage_ok(args, 2, 3, {"player", "from", "to", "instrument", "per-note", "truth-column"})) {
    std::fprintf(stderr,
                 "usage: tembrook-cli evaluate PIECE TAKE [TRUTH [--truth-column NAME]] "
                 "[--from POS --to POS] [--player NAME] [--instrument NAME] [--per-note]\n");
    return 2;
  }
  const bool per_note = args.flag("per-note");
  OPENED_TAKE opened;
  if (!open_take("evaluate", args, &opened)) return 1;
  const std::string truth_path =
      args.positional().size() == 3 ? args.positional()[2] : take_file("truth");
  const TRUE_ONSETS truth = read_true_onsets(truth_path, args.option("truth-column").value_or(""));
  int with_truth = 0;
  for (int n = follower.first_note; n <= follower.last_note; ++n) with_truth += truth.count(score.solo[n].name);
  if (with_truth == 0) {
    std::fprintf(stderr, "evaluate: no solo note of the range has a true onset in %s\n", truth_path.c_str());
    close_take(opened);
    return 1;
  }
  bool aligned = timed_alignment(opened);
  if (!aligned) std::printf("Couldn't match audio to score\n");
  follow_take();
  close_take(opened);

  const FOLLOWER_ERRORS e = follower_errors(truth, follower.first_note, follower.last_note, aligned);
  if (per_note)
    for (const FOLLOWED_NOTE& n : e.per_note)
      std::printf("note %s true=%.3f offline=%.3f online=%.3f delay=%.3f repeat=%d\n", n.name, n.true_secs,
                  n.offline, n.online, n.delay, n.repeat ? 1 : 0);
  std::printf("notes with a true onset: %zu (of %d in the range)\n", e.notes,
              follower.last_note - follower.first_note + 1);
  std::printf("online: heard %zu\n", e.online.size());
  for (const char* kind : {"online", "offline"}) {
    const std::vector<double>& errors = kind[1] == 'n' ? e.online : e.offline;
    std::printf(
        "%-8s within 25 ms %5.1f %%  50 ms %5.1f %%  100 ms %5.1f %%  300 ms %5.1f %%  "
        "|error| median %.1f ms  p95 %.1f ms\n",
        kind, share_within(errors, e.notes, 0.025), share_within(errors, e.notes, 0.050),
        share_within(errors, e.notes, 0.100), share_within(errors, e.notes, 0.300),
        1000 * percentile(errors, 0.5), 1000 * percentile(errors, 0.95));
  }
  std::printf("median detection delay %.0f ms\n", 1000 * percentile(e.delay, 0.5));
  std::printf("repeated pitches: %zu, heard within 100 ms %.1f %%\n", e.repeats,
              share_within(e.repeat_online, e.repeats, 0.100));
  std::printf(
      "evaluate: notes=%zu online50=%.1f online100=%.1f offline50=%.1f delay_ms=%.0f "
      "repeats=%zu repeat100=%.1f\n",
      e.notes, share_within(e.online, e.notes, 0.050), share_within(e.online, e.notes, 0.100),
      share_within(e.offline, e.notes, 0.050), 1000 * percentile(e.delay, 0.5), e.repeats,
      share_within(e.repeat_online, e.repeats, 0.100));
  return 0;
}
