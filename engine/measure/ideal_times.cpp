/*
 * ideal_accompaniment builds the onset map with onset_map and carries each accompaniment note's
 * orchestra time through map_time; an empty map yields an empty result.
 */
#include "engine/measure/ideal_times.h"

#include <algorithm>
#include <cmath>

#include "engine/score/score_model.h"

std::vector<std::pair<double, double>> onset_map(const TRUE_ONSETS& original, const TRUE_ONSETS& take) {
  std::vector<std::pair<double, double>> pairs;
  for (const auto& [name, secs] : original) {
    const auto there = take.find(name);
    if (there != take.end()) pairs.emplace_back(secs, there->second);
  }
  std::sort(pairs.begin(), pairs.end());
  // A point out of order (two notes swapped by a wrong truth) would fold the
  // map back on itself: keep the increasing ones.
  std::vector<std::pair<double, double>> map;
  for (const auto& p : pairs)
    if (map.empty() || (p.first > map.back().first && p.second > map.back().second)) map.push_back(p);
  return map;
}

double map_time(const std::vector<std::pair<double, double>>& map, double secs) {
  if (map.empty()) return NAN;
  if (map.size() == 1) return secs + map[0].second - map[0].first;
  size_t hi = 1;
  while (hi + 1 < map.size() && map[hi].first < secs) ++hi;
  const auto& a = map[hi - 1];
  const auto& b = map[hi];
  return a.second + (secs - a.first) * (b.second - a.second) / (b.first - a.first);
}

TRUE_ONSETS ideal_accompaniment(const TRUE_ONSETS& original, const TRUE_ONSETS& take) {
  const auto map = onset_map(original, take);
  TRUE_ONSETS ideal;
  if (map.empty()) return ideal;
  for (int a = 0; a < score.num_accomp; ++a)
    ideal[score.accomp[a].name] = map_time(map, score.accomp[a].orchestra_time);
  return ideal;
}
