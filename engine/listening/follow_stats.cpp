// What a synthetic or test run of the follower did, to the log.
#include <cmath>

#include "engine/core/log.h"
#include "engine/listening/follower.h"
#include "engine/listening/graph.h"
#include "engine/listening/snapshot_store.h"

namespace {

// An error lands in bin floor(|error| / 0.02 s), so 0.05 s goes to bin 2; every error from 0.4 s
// up goes to bin 20.
constexpr int HISTOGRAM_BINS = 21;  // 0.02 s each; the last takes every larger error
constexpr double BIN_SECS = 0.02;

void log_histogram(const char* title, const int* bins) {
  log_line("%s\n", title);
  for (int b = 0; b < HISTOGRAM_BINS; ++b)
    log_line("%5.2f%s\t%d\n", b * BIN_SECS, b + 1 == HISTOGRAM_BINS ? "+" : "", bins[b]);
}

}  // namespace

void log_follow_statistics() {
  // Skipped when no token was counted, which would otherwise divide by zero.
  if (snapshots.num_tokens > 0) {
    log_line("snapshot buffer utilized %f percent\n",
             100.0 * static_cast<double>(snapshots.used) / MAX_SNAPSHOT_PAIRS);
    log_line("average snapshots per frame = %f\n",
             static_cast<double>(snapshots.used) / snapshots.num_tokens);
  }
  // Other modes log only the snapshot usage.
  if (follower.mode != FOLLOW_MODE::DETECT_TEST) return;

  int late[HISTOGRAM_BINS] = {}, early[HISTOGRAM_BINS] = {};
  int missed = 0, undecided = 0, missed_rests = 0, notes = 0;
  for (int n = follower.first_note; n <= follower.last_note; ++n) {
    const SOLO_NOTE& note = score.solo[n];
    ++notes;
    // Unheard notes stay out of the histograms. An infinite online onset counts as undecided, a
    // rest counts as a missed rest, and anything else counts as missed.
    if (!note.heard) {
      if (std::isinf(note.online_onset_tokens))
        ++undecided;
      else if (note_is_rest(n))
        ++missed_rests;
      else
        ++missed;
      continue;
    }
    double error = note.onset_secs - note.online_onset_secs;  // offline - online: > 0 early
    int bin = static_cast<int>(std::fabs(error) / BIN_SECS);
    if (bin >= HISTOGRAM_BINS) bin = HISTOGRAM_BINS - 1;
    // A positive error (online before offline) goes to early; zero or negative goes to late.
    ++(error > 0 ? early : late)[bin];
    // Errors beyond 0.2 s are also logged note by note, with how long after the online onset the
    // note was detected.
    if (std::fabs(error) > 10 * BIN_SECS) {
      log_line("%s\toff_line-on_line (late) = %f\tdetected late %f\n", note.name, -error,
               note.detect_clock - note.online_onset_secs);
      log_line("online = %d offline = %d detect = %d\n",
               static_cast<int>(note.online_onset_secs * 31.25), note.frame, note.detect_token);
    }
  }
  log_histogram("online onset after the offline one (seconds, notes):", late);
  log_histogram("online onset before the offline one (seconds, notes):", early);
  log_line(
      "\n\n%d missed notes, %d too low post prob to detect, and %d missed rests out of %d "
      "notes\n",
      missed, undecided, missed_rests, notes);
}
