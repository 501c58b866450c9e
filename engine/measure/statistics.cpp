/*
 * Shared summary figures: a linearly interpolated quantile and the percentage of notes within a
 * tolerance.
 */
#include "engine/measure/statistics.h"

#include <algorithm>
#include <cmath>

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  // E.g. four values at share 0.5: rank 1.5, so halfway between the second and third sorted
  // values.
  const double rank = std::clamp(share, 0.0, 1.0) * static_cast<double>(values.size() - 1);
  const size_t below = static_cast<size_t>(std::floor(rank));
  const size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (rank - static_cast<double>(below)) * (values[above] - values[below]);
}

double share_within(const std::vector<double>& errors, size_t count, double tolerance) {
  if (count == 0) return 0;
  const auto within = std::count_if(errors.begin(), errors.end(), [&](double e) { return e <= tolerance; });
  return 100.0 * static_cast<double>(within) / static_cast<double>(count);
}
