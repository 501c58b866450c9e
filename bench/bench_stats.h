// Statistics the per-step benchmarks report beside Google Benchmark's own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The 99th percentile of the repetitions: a real-time step must hold its
// budget in the worst case it meets, not on average.
inline double percentile_99(const std::vector<double>& v) {
  std::vector<double> sorted = v;
  std::sort(sorted.begin(), sorted.end());
  return sorted[static_cast<size_t>(0.99 * static_cast<double>(sorted.size() - 1))];
}
