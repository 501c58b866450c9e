// tembrook-cli follow, align and evaluate: the score follower's detection
// test over a recorded take, the offline alignment, and both measured
// against the take's true onsets.
#include <cstdio>
#include <string>
#include <vector>

#include "app/take_analysis.h"
#include "engine/measure/statistics.h"
#include "tools/cli/args.h"
#include "tools/cli/commands.h"
#include "tools/cli/take_arg.h"

namespace {

// A yes/no form of Args::problem without the message. Positional count must lie within the
// inclusive bounds, every option must be known, and no trailing option may lack its value.
bool usage_ok(const Args& args, size_t min_positional, size_t max_positional,
              const std::vector<std::string>& options) {
  return args.positional().size() >= min_positional && args.positional().size() <= max_positional &&
         args.unknown(options).empty() && args.missing_value().empty();
}

void print_pass(const char* what, const TIMED_PASS& pass, double audio_secs) {
  // Speed is audio seconds over processing seconds, so 60 s in 0.5 s prints 120 x. A zero time
  // prints 0 instead of dividing by zero.
  std::printf("%s: %.1f s of audio in %.3f s, %.0f x real time\n", what, audio_secs, pass.secs,
              pass.secs > 0 ? audio_secs / pass.secs : 0.0);
}

void print_alignment(const TIMED_PASS& alignment, double audio_secs) {
  // Without a finished alignment, its timing is replaced by a plain message.
  if (alignment.done)
    print_pass("alignment", alignment, audio_secs);
  else
    std::printf("Couldn't match audio to score\n");
}

// The words PIECE TAKE [--from POS --to POS] [--player NAME] [--instrument
// NAME] as a request: 0, else the command's exit status.
int command_request(const char* command, const std::vector<std::string>& words, TAKE_REQUEST* request) {
  // No flags are declared, so each of the four options consumes the following word as its value.
  Args args(words, {});
  if (!usage_ok(args, 2, 2, {"player", "from", "to", "instrument"})) {
    std::fprintf(stderr,
                 "usage: tembrook-cli %s PIECE TAKE [--from POS --to POS] [--player NAME] "
                 "[--instrument NAME]\n",
                 command);
    // 2 means bad usage, 1 means take_request failed, and 0 means success. Callers continue only
    // on 0 through if (int status = ...).
    return 2;
  }
  return take_request(command, args, request) ? 0 : 1;
}

// Prints the failure under the command name and gives the exit status 1 for direct return.
int failed(const char* command, const std::string& failure) {
  std::fprintf(stderr, "%s: %s\n", command, failure.c_str());
  return 1;
}

}  // namespace

int cmd_follow(const std::vector<std::string>& words) {
  TAKE_REQUEST request;
  if (int status = command_request("follow", words, &request)) return status;
  FOLLOW_REPORT report;
  std::string failure;
  if (!follow_recorded_take(request, &report, &failure)) return failed("follow", failure);
  print_alignment(report.alignment, report.take.secs);
  // Each note is reported in exactly one of three states, each with its own fields.
  for (const FOLLOWED_NOTE_STATE& n : report.notes) {
    switch (n.kind) {
      case FOLLOWED_NOTE_STATE::NOT_REACHED:
        std::printf("not reached note %d (%s)\n", n.note, n.name);
        break;
      case FOLLOWED_NOTE_STATE::HEARD:
        std::printf("heard note %d (%s) at %.3f lag %d detected %.3f aligned %.3f\n", n.note, n.name,
                    n.online_onset_secs, n.detect_lag, n.detect_clock, n.aligned_secs);
        break;
      case FOLLOWED_NOTE_STATE::MISSED:
        std::printf("missed note %d (%s) at %.3f lag %d std %.3f\n", n.note, n.name, n.online_onset_secs,
                    n.detect_lag, n.onset_std_secs);
        break;
    }
  }
  // The total counts every note reported, including those not reached.
  std::printf("heard %d of %zu notes\n", report.heard, report.notes.size());
  print_pass("following", report.follow, report.take.secs);
  return 0;
}

int cmd_align(const std::vector<std::string>& words) {
  TAKE_REQUEST request;
  if (int status = command_request("align", words, &request)) return status;
  ALIGN_REPORT report;
  std::string failure;
  if (!align_recorded_take(request, &report, &failure)) return failed("align", failure);
  print_pass("alignment", report.alignment, report.take.secs);
  std::printf("aligned notes %d to %d of %s: %s\n", report.first_note, report.last_note,
              report.take.name.c_str(), report.times_path.c_str());
  return 0;
}

int cmd_evaluate(const std::vector<std::string>& words) {
  // per-note is the only flag here, so "--per-note" does not consume the next word.
  Args args(words, {"per-note"});
  if (!usage_ok(args, 2, 3, {"player", "from", "to", "instrument", "per-note", "truth-column"})) {
    std::fprintf(stderr,
                 "usage: tembrook-cli evaluate PIECE TAKE [TRUTH [--truth-column NAME]] "
                 "[--from POS --to POS] [--player NAME] [--instrument NAME] [--per-note]\n");
    return 2;
  }
  TAKE_REQUEST request;
  if (!take_request("evaluate", args, &request)) return 1;
  // TRUTH is optional; an empty path is passed when it is absent, and so is an empty truth column.
  const std::string truth_path = args.positional().size() == 3 ? args.positional()[2] : "";
  EVALUATE_REPORT report;
  std::string failure;
  if (!evaluate_recorded_take(request, truth_path, args.option("truth-column").value_or(""), &report,
                              &failure))
    return failed("evaluate", failure);
  print_alignment(report.alignment, report.take.secs);

  const FOLLOWER_ERRORS& e = report.errors;
  if (args.flag("per-note"))
    for (const FOLLOWED_NOTE& n : e.per_note)
      std::printf("note %s true=%.3f offline=%.3f online=%.3f delay=%.3f repeat=%d\n", n.name, n.true_secs,
                  n.offline, n.online, n.delay, n.repeat ? 1 : 0);
  std::printf("notes with a true onset: %zu (of %d in the range)\n", e.notes, report.range_notes);
  std::printf("online: heard %zu\n", e.online.size());
  // The second letter selects the list: "online"[1] is 'n', "offline"[1] is 'f'.
  for (const char* kind : {"online", "offline"}) {
    const std::vector<double>& errors = kind[1] == 'n' ? e.online : e.offline;
    // Thresholds are in seconds and percentiles are scaled to milliseconds. Each share is given
    // e.notes as its count, not the size of the error list.
    std::printf(
        "%-8s within 25 ms %5.1f %%  50 ms %5.1f %%  100 ms %5.1f %%  300 ms %5.1f %%  "
        "|error| median %.1f ms  p95 %.1f ms\n",
        kind, share_within(errors, e.notes, 0.025), share_within(errors, e.notes, 0.050),
        share_within(errors, e.notes, 0.100), share_within(errors, e.notes, 0.300),
        1000 * percentile(errors, 0.5), 1000 * percentile(errors, 0.95));
  }
  std::printf("median detection delay %.0f ms\n", 1000 * percentile(e.delay, 0.5));
  // Repeated-pitch shares are given e.repeats as their count and a 100 ms threshold.
  std::printf("repeated pitches: %zu, heard within 100 ms %.1f %%\n", e.repeats,
              share_within(e.repeat_online, e.repeats, 0.100));
  // Repeats the key figures as one key=value line.
  std::printf(
      "evaluate: notes=%zu online50=%.1f online100=%.1f offline50=%.1f delay_ms=%.0f "
      "repeats=%zu repeat100=%.1f\n",
      e.notes, share_within(e.online, e.notes, 0.050), share_within(e.online, e.notes, 0.100),
      share_within(e.offline, e.notes, 0.050), 1000 * percentile(e.delay, 0.5), e.repeats,
      share_within(e.repeat_online, e.repeats, 0.100));
  return 0;
}
