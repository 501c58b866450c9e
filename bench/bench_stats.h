// Statistics the per-step benchmarks report beside Google Benchmark's own,
// by the same definitions as every other measurement.
#pragma once

#include <vector>

#include "engine/measure/statistics.h"

// The 99th percentile of the repetitions: a real-time step must hold its
// budget in the worst case it meets, not on average.
inline double percentile_99(const std::vector<double>& v) { return percentile(v, 0.99); }
