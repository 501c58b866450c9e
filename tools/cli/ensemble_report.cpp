#include "tools/cli/ensemble_report.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/audio/audio_format.h"
#include "engine/audio/rate_control.h"
#include "engine/score/score_model.h"
#include "engine/takes/take_state.h"

namespace {

// The soloist's true time of solo note k on the device clock; NaN unknown.
double soloist_time(int k, const std::map<std::string, double>& truth, double soloist_from) {
  if (!truth.empty()) {
    const auto it = truth.find(score.solo[k].name);
    return it == truth.end() ? NAN : it->second - soloist_from;
  }
  // The take's first block is dropped by the device: its sample 0 came
  // one block into the recording.
  if (score.solo[k].frame == 0) return NAN;
  return score.solo[k].onset_secs + VOCODER_HOP / double(DEVICE_RATE);
}

// Nearest rank; the middle pair's mean for the median of an even count.
double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  if (p == 0.5 && n % 2 == 0) return (values[n / 2 - 1] + values[n / 2]) / 2;
  return values[static_cast<size_t>(std::ceil(p * n)) - 1];
}

}  // namespace

bool read_truth(const std::string& path, std::map<std::string, double>* truth) {
  std::ifstream in(path);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string name;
    double secs;
    if (words >> name >> secs) (*truth)[name] = secs;
  }
  return true;
}

int64_t soloist_start_samples(RAT start, const std::map<std::string, double>& truth) {
  for (int k = 0; k < score.num_solo; ++k) {
    if (rat_cmp(score.solo[k].wholerat, start) < 0) continue;
    const auto it = truth.find(score.solo[k].name);
    if (it == truth.end()) continue;
    return static_cast<int64_t>(std::max(0.0, it->second - 1.0) * DEVICE_RATE);
  }
  return 0;
}

void print_ensemble_report(FILE* out, const std::map<std::string, double>& truth, double heard_after,
                           double soloist_from) {
  const PERFORMANCE_RANGE& range = take.range;
  // The follower on the same clock: its onsets are on the output time line
  // like the orchestra's; a note was decided when its token's samples were in.
  int heard = 0, notes = 0;
  std::vector<double> onset_errors, delays;
  for (int k = range.firstnote; k <= range.lastnote; ++k) {
    const SOLO_NOTE& note = score.solo[k];
    if (note.sounding.num == 0) continue;
    ++notes;
    if (!note.heard) continue;
    ++heard;
    const double solo = soloist_time(k, truth, soloist_from);
    if (std::isnan(solo)) continue;
    onset_errors.push_back(1000 * std::fabs(note.online_onset_secs + heard_after - solo));
    const double decided = (note.detect_token + 1) * FRAME_SAMPLES_8K / double(ANALYSIS_RATE) +
                           VOCODER_HOP / double(DEVICE_RATE);
    delays.push_back(1000 * (decided - solo));
  }
  std::fprintf(out, "follower: heard %d of %d solo notes", heard, notes);
  if (!onset_errors.empty())
    std::fprintf(out, "; onset error median %.1f ms, p95 %.1f ms; decided %.0f ms after the onset (median)",
                 percentile(onset_errors, 0.5), percentile(onset_errors, 0.95), percentile(delays, 0.5));
  std::fprintf(out, "\n");

  std::vector<double> errors;
  int played = 0;
  for (int a = rate_control.first_accomp; a <= rate_control.last_accomp; ++a) {
    const ACCOMP_NOTE& note = score.accomp[a];
    if (!std::isfinite(note.played_time)) continue;
    ++played;
    for (int k = range.firstnote; k <= range.lastnote; ++k) {
      if (rat_cmp(score.solo[k].wholerat, note.wholerat) != 0) continue;
      const double solo = soloist_time(k, truth, soloist_from);
      if (std::isnan(solo)) break;
      const double error_ms = 1000 * (note.played_time + heard_after - solo);
      std::fprintf(out, "  %-24s orchestra %8.3f s  soloist %8.3f s  %+7.1f ms\n", note.name,
                   note.played_time + heard_after, solo, error_ms);
      errors.push_back(std::fabs(error_ms));
      break;
    }
  }
  std::fprintf(out, "orchestra: %d of %d accompaniment notes played\n", played,
               rate_control.last_accomp - rate_control.first_accomp + 1);
  if (errors.empty()) {
    std::fprintf(out, "rehearse: coincident=0 median_ms=nan p95_ms=nan within50=nan\n");
    return;
  }
  const size_t n = errors.size();
  const double median = percentile(errors, 0.5);
  const double p95 = percentile(errors, 0.95);
  const double within = 100.0 * std::count_if(errors.begin(), errors.end(), [](double e) { return e <= 50; }) / n;
  std::fprintf(out, "rehearse: coincident=%zu median_ms=%.1f p95_ms=%.1f within50=%.1f\n", n, median, p95, within);
}
