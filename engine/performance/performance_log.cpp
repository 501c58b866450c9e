#include "engine/performance/performance_log.h"

#include <cmath>
#include <cstdio>

#include "engine/audio/rate_control.h"
#include "engine/core/clock.h"
#include "engine/core/log_files.h"
#include "engine/core/paths.h"
#include "engine/listening/follower.h"
#include "engine/performance/performance_state.h"
#include "engine/score/score_model.h"
#include "engine/takes/take_state.h"

namespace {

constexpr int BINS = 21;
// About six hundred takes' histograms; the file before is kept as log.txt.1.
constexpr long DIAGNOSTICS_MAX_BYTES = 1 << 20;
constexpr double BIN_SECS = 0.01;

// Bin b counts values in [b, b + 1) x 10 ms; the last every larger one.
void add(int* bins, double secs) {
  int b = static_cast<int>(std::fabs(secs) / BIN_SECS);
  ++bins[b < BINS ? b : BINS - 1];
}

void print(FILE* f, const char* title, const int* bins) {
  std::fprintf(f, "%s\n", title);
  for (int b = 0; b < BINS; ++b)
    std::fprintf(f, "%5.2f%s\t%d\n", b * BIN_SECS, b + 1 == BINS ? "+" : "", bins[b]);
}

}  // namespace

bool write_performance_histograms(const std::string& path) {
  FILE* f = open_log_to_append(path, DIAGNOSTICS_MAX_BYTES);
  if (!f) return false;
  std::fprintf(f, "\ntake %s\n", take.name);

  // A frame's samples are all in at the end of its token; its step ended
  // at finish_clock on the same clock.
  int late[BINS] = {};
  int frames = 0;
  const int last = std::min<int>(performance.take_frames, MAX_CLOCK_TOKENS);
  for (int t = 0; t < last; ++t) {
    if (follower.finish_clock[t] <= 0) continue;
    add(late, std::max(0.0, follower.finish_clock[t] - frames_to_secs(t + 1)));
    ++frames;
  }
  std::fprintf(f, "%d frames\n", frames);
  print(f, "frame processed after its samples were in (seconds, frames):", late);

  int early[BINS] = {}, behind[BINS] = {};
  int notes = 0;
  for (int a = rate_control.first_accomp; a <= rate_control.last_accomp && a < score.num_accomp; ++a) {
    const ACCOMP_NOTE& note = score.accomp[a];
    if (!std::isfinite(note.played_time) || !std::isfinite(note.target_time) || note.target_time <= 0)
      continue;
    const double error = note.played_time - note.target_time;
    add(error < 0 ? early : behind, error);
    ++notes;
  }
  std::fprintf(f, "%d accompaniment notes played with a target\n", notes);
  print(f, "accompaniment played after its target (seconds, notes):", behind);
  print(f, "accompaniment played before its target (seconds, notes):", early);
  return std::fclose(f) == 0;
}
