/*
 * Keeps the Live Options. The start delay is saved to the mix settings at once. The shift of the
 * loaded take's accompaniment times is held in the take's ".sft" and applied to its ".acc". A
 * cue-only flag is kept in this file and passed to the follower, and apply_live_options passes it
 * again before a rehearsal.
 */
#include "app/live_options.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings_files.h"
#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/read_file.h"
#include "engine/core/settings.h"
#include "engine/listening/follower.h"
#include "engine/takes/accomp_files.h"
#include "engine/takes/take_state.h"

bool set_start_delay(int secs) {
  // Values out of range are clamped, not refused: 25 becomes 19 and -3 becomes 0.
  settings.delay_secs = std::clamp(secs, 0, MAX_DELAY_SECS);
  return write_mix_settings();
}

int take_shift_ms() {
  // An empty take name means no take is loaded.
  if (!take.name[0]) return 0;
  std::istringstream in = text_stream(take_file("sft"));
  int ms = 0;
  // A missing ".sft" or one that holds no number reads as 0.
  return in >> ms ? ms : 0;
}

bool set_take_shift(int ms) {
  if (!take.name[0]) return false;
  // Only the difference is applied: with a stored shift of 20 and ms 50, every time moves by
  // +0.030 s.
  const double by_secs = (ms - take_shift_ms()) / 1000.0;
  const std::string acc = take_file("acc");
  std::istringstream in = text_stream(acc);
  if (!in) {
    log_line("couldn't find %s", acc.c_str());
    return false;
  }
  // Each "name<tab>seconds" line keeps its name; a line that holds no time
  // is kept as it is.
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string name;
    double secs;
    if (words >> name >> secs) {
      char text[64];
      // %f writes six decimals, so each rewrite rounds the times to the microsecond.
      std::snprintf(text, sizeof text, "%f", secs + by_secs);
      line = name + "\t" + text;
    }
    lines.push_back(line);
  }
  AtomicFile out;
  if (!out.open(acc)) {
    log_line("couldn't open %s", acc.c_str());
    return false;
  }
  for (const std::string& line : lines) std::fprintf(out.file(), "%s\n", line.c_str());
  if (!out.commit()) return false;
  AtomicFile shift;
  if (!shift.open(take_file("sft"))) return false;
  std::fprintf(shift.file(), "%d\n", ms);
  if (!shift.commit()) return false;
  // The score reads the times back only after both files are written, so it picks up the moved
  // times.
  read_accomp_times();
  return true;
}

namespace {
bool cues_only = false;
}

void set_follow_cues_only(bool on) {
  cues_only = on;
  set_follower_cues_only(on);
}
bool follow_cues_only() { return cues_only; }
void apply_live_options() { set_follower_cues_only(cues_only); }
