/*
 * Converts positions of the loaded piece into seconds of its MIDI file. read_lead_in_secs gets the
 * offset from the piece's ".info" file, and position_score_secs adds to it the time the global
 * score's tempo list takes to reach a position.
 */
#include "tools/import/piece_time.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/stop.h"
#include "engine/score/score_model.h"

double read_lead_in_secs(const std::string& piece_path) {
  std::string path = piece_path + ".info";
  std::ifstream in(path);
  // Line by line: other keys (a title, a composer) hold several words.
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key, equals, value;
    if (!(words >> key >> equals >> value) || key != "lead_in_secs") continue;
    char* end = nullptr;
    double secs = std::strtod(value.c_str(), &end);
    // The whole value must parse, so "1.5s", inf, nan and negative values all stop.
    if (end == value.c_str() || *end != '\0' || !std::isfinite(secs) || secs < 0)
      stop_program("%s: lead_in_secs is not a number of seconds: \"%s\"", path.c_str(),
                   value.c_str());
    return secs;
  }
  // A missing file and a missing key both give 0, because the stream yields no lines.
  return 0;
}

double position_score_secs(RAT pos, double lead_in_secs) {
  double secs = lead_in_secs;
  double at = 0;  // whole notes covered so far
  double target = static_cast<double>(pos.num) / pos.den;
  // Each entry's meastime counts from the previous whole-note mark up to the next entry or the
  // target. With entries at 0 (meastime 2) and 1 (meastime 1), 3/2 gives 1*2 + 0.5*1 = 2.5 s plus
  // the lead-in.
  for (int t = 0; t < score.num_tempo && at < target; ++t) {
    double next = t + 1 < score.num_tempo ? static_cast<double>(score.tempo[t + 1].wholerat.num) /
                                                score.tempo[t + 1].wholerat.den
                                          : target;
    double until = next < target ? next : target;
    if (until > at) secs += (until - at) * score.tempo[t].meastime;
    at = until > at ? until : at;
  }
  return secs;
}
