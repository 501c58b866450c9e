#include "engine/listening/hold_lengths.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/score/score_model.h"
#include "engine/takes/accomp_files.h"

namespace {

// A recording's hold can be misplaced by its parse: a factor outside these
// bounds says more about the parse than about the music.
constexpr float MIN_FACTOR = 0.5f;
constexpr float MAX_FACTOR = 4.0f;

struct TIMED_POINT {
  double whole;  // score position, whole notes
  double secs;   // in the orchestra recording
};

// The recording's time at score position `whole`, linear between the
// accompaniment notes it timed; false outside them.
bool recording_secs(const std::vector<TIMED_POINT>& points, double whole, double* secs) {
  if (points.size() < 2 || whole < points.front().whole || whole > points.back().whole) return false;
  auto after = std::lower_bound(points.begin(), points.end(), whole,
                                [](const TIMED_POINT& p, double w) { return p.whole < w; });
  if (after == points.begin()) {
    *secs = after->secs;
    return true;
  }
  auto before = after - 1;
  double share = (whole - before->whole) / (after->whole - before->whole);
  *secs = before->secs + share * (after->secs - before->secs);
  return true;
}

}  // namespace

void hold_factors(const std::vector<float>& orchestra_secs, float* factor) {
  std::fill(factor, factor + score.num_solo, 1.0f);
  std::vector<TIMED_POINT> points;
  for (int k = 0; k < score.num_accomp && k < static_cast<int>(orchestra_secs.size()); ++k) {
    double secs = orchestra_secs[static_cast<size_t>(k)];
    double whole = score.accomp[k].time;
    // Only moving forward in both: a parse that runs back in time is skipped there.
    if (secs < 0 || (!points.empty() && (whole <= points.back().whole || secs <= points.back().secs)))
      continue;
    points.push_back({whole, secs});
  }
  std::vector<double> ratio(static_cast<size_t>(score.num_solo), 0.0);
  std::vector<double> known;
  for (int i = 0; i < score.num_solo; ++i) {
    const SOLO_NOTE& n = score.solo[i];
    double written_secs = static_cast<double>(n.length) * n.meastime;
    double from, to;
    if (!(written_secs > 0) || !recording_secs(points, n.time, &from) ||
        !recording_secs(points, n.time + n.length, &to))
      continue;
    ratio[static_cast<size_t>(i)] = (to - from) / written_secs;
    known.push_back(ratio[static_cast<size_t>(i)]);
  }
  if (known.empty()) return;
  std::nth_element(known.begin(), known.begin() + known.size() / 2, known.end());
  double pace = known[known.size() / 2];
  if (!(pace > 0)) return;
  for (int i = 0; i < score.num_solo; ++i)
    if (ratio[static_cast<size_t>(i)] > 0)
      factor[i] = std::clamp(static_cast<float>(ratio[static_cast<size_t>(i)] / pace), MIN_FACTOR,
                             MAX_FACTOR);
}

void piece_hold_factors(float* factor) {
  std::vector<float> secs;
  if (score.full_path[0] && read_orchestra_times(score.full_path, &secs))
    log_line("note lengths shaped by the orchestra recording's holds (%s.times)\n", score.full_path);
  hold_factors(secs, factor);
}
