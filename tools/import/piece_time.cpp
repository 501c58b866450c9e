#include "tools/import/piece_time.h"

#include <fstream>

#include "engine/score/score_model.h"

double read_lead_in_secs(const std::string& piece_path) {
  std::ifstream in(piece_path + ".info");
  std::string key, word, value;
  while (in >> key >> word >> value)
    if (key == "lead_in_secs") return std::stod(value);
  return 0;
}

double position_score_secs(RAT pos, double lead_in_secs) {
  double secs = lead_in_secs;
  double at = 0;  // whole notes covered so far
  double target = static_cast<double>(pos.num) / pos.den;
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
