// tembrook-cli follow, align and evaluate: the score follower's detection
// test over a recorded take, the offline alignment, and both measured
// against the take's true onsets.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/listening/alignment.h"
#include "engine/listening/follower.h"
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

std::map<std::string, double> read_truth(const std::string& path) {
  std::map<std::string, double> truth;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string name;
    double secs;
    if (row >> name >> secs) truth[name] = secs;
  }
  return truth;
}

bool same_pitches(const SOUNDING& a, const SOUNDING& b) {
  if (a.num != b.num) return false;
  for (int i = 0; i < a.num; ++i)
    if (a.pitch[i] != b.pitch[i]) return false;
  return true;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(std::lround(p * static_cast<double>(v.size() - 1)))];
}

double share_within(const std::vector<double>& errors, size_t notes, double tolerance) {
  if (notes == 0) return 0;
  size_t within =
      std::count_if(errors.begin(), errors.end(), [&](double e) { return e <= tolerance; });
  return 100.0 * static_cast<double>(within) / static_cast<double>(notes);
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
  if (!usage_ok(args, 2, 3, {"player", "from", "to", "instrument", "per-note"})) {
    std::fprintf(stderr,
                 "usage: tembrook-cli evaluate PIECE TAKE [TRUTH] [--from POS --to POS] "
                 "[--player NAME] [--instrument NAME] [--per-note]\n");
    return 2;
  }
  const bool per_note = args.flag("per-note");
  OPENED_TAKE opened;
  if (!open_take("evaluate", args, &opened)) return 1;
  std::string truth_path =
      args.positional().size() == 3 ? args.positional()[2] : take_file("truth");
  std::map<std::string, double> truth = read_truth(truth_path);
  if (truth.empty()) {
    std::fprintf(stderr, "evaluate: no true onsets in %s\n", truth_path.c_str());
    close_take(opened);
    return 1;
  }
  bool aligned = timed_alignment(opened);
  if (!aligned) std::printf("Couldn't match audio to score\n");
  follow_take();
  close_take(opened);

  std::vector<double> online, offline, delay, repeat_online;
  size_t notes = 0, repeats = 0;
  for (int n = follower.first_note; n <= follower.last_note; ++n) {
    const SOLO_NOTE& note = score.solo[n];
    auto found = truth.find(note.name);
    if (found == truth.end()) continue;
    ++notes;
    double true_secs = found->second;
    // Only the bow or the breath tells a repeated pitch from the note held.
    bool repeat = n > follower.first_note && note.sounding.num > 0 &&
                  same_pitches(note.sounding, score.solo[n - 1].sounding);
    repeats += repeat;
    if (aligned) offline.push_back(std::fabs(note.onset_secs - true_secs));
    bool heard = note.heard && std::isfinite(note.online_onset_tokens);
    if (heard) {
      online.push_back(std::fabs(note.online_onset_secs - true_secs));
      delay.push_back(note.detect_clock - true_secs);
      if (repeat) repeat_online.push_back(online.back());
    }
    if (per_note)
      std::printf("note %s true=%.3f offline=%.3f online=%.3f delay=%.3f repeat=%d\n", note.name,
                  true_secs, aligned ? note.onset_secs - true_secs : NAN,
                  heard ? note.online_onset_secs - true_secs : NAN,
                  heard ? note.detect_clock - true_secs : NAN, repeat ? 1 : 0);
  }
  std::printf("notes with a true onset: %zu (of %d in the range)\n", notes,
              follower.last_note - follower.first_note + 1);
  std::printf("online: heard %zu\n", online.size());
  for (const char* kind : {"online", "offline"}) {
    const std::vector<double>& e = kind[1] == 'n' ? online : offline;
    std::printf(
        "%-8s within 25 ms %5.1f %%  50 ms %5.1f %%  100 ms %5.1f %%  300 ms %5.1f %%  "
        "|error| median %.1f ms  p95 %.1f ms\n",
        kind, share_within(e, notes, 0.025), share_within(e, notes, 0.050),
        share_within(e, notes, 0.100), share_within(e, notes, 0.300), 1000 * percentile(e, 0.5),
        1000 * percentile(e, 0.95));
  }
  std::printf("median detection delay %.0f ms\n", 1000 * percentile(delay, 0.5));
  std::printf("repeated pitches: %zu, heard within 100 ms %.1f %%\n", repeats,
              share_within(repeat_online, repeats, 0.100));
  std::printf(
      "evaluate: notes=%zu online50=%.1f online100=%.1f offline50=%.1f delay_ms=%.0f "
      "repeats=%zu repeat100=%.1f\n",
      notes, share_within(online, notes, 0.050), share_within(online, notes, 0.100),
      share_within(offline, notes, 0.050), 1000 * percentile(delay, 0.5), repeats,
      share_within(repeat_online, repeats, 0.100));
  return 0;
}
