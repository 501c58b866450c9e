#include "engine/measure/recording_offset.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int BLOCK = 256;

std::vector<double> envelope(const std::vector<int16_t>& x) {
  std::vector<double> e(x.size() / BLOCK);
  for (size_t b = 0; b < e.size(); ++b) {
    double sum = 0;
    for (int i = 0; i < BLOCK; ++i) sum += std::abs(static_cast<int>(x[b * BLOCK + i]));
    e[b] = sum;
  }
  // Zero mean, so that silence against silence does not count.
  double mean = 0;
  for (double v : e) mean += v;
  if (!e.empty()) mean /= static_cast<double>(e.size());
  for (double& v : e) v -= mean;
  return e;
}

// The block lag of `known` in `take` whose envelopes agree best.
bool coarse_lag(const std::vector<double>& take, const std::vector<double>& known, int64_t* lag) {
  const int64_t n = static_cast<int64_t>(take.size()), m = static_cast<int64_t>(known.size());
  double best = 0;
  bool found = false;
  for (int64_t l = -m / 2; l < n; ++l) {
    double sum = 0;
    for (int64_t j = std::max<int64_t>(0, -l); j < m && j + l < n; ++j) sum += take[j + l] * known[j];
    if (sum > best) best = sum, *lag = l, found = true;
  }
  return found;
}

}  // namespace

bool locate_recording(const std::vector<int16_t>& take, const std::vector<int16_t>& known, int64_t* at) {
  int64_t block_lag = 0;
  if (!coarse_lag(envelope(take), envelope(known), &block_lag)) return false;
  // One second of the known recording where it is loudest, correlated
  // sample by sample within two blocks either side of the coarse lag.
  const int64_t window = std::min<int64_t>(48000, static_cast<int64_t>(known.size()));
  int64_t loud = 0;
  double loudest = -1;
  for (int64_t s = 0; s + window <= static_cast<int64_t>(known.size()); s += window / 2) {
    double e = 0;
    for (int64_t i = s; i < s + window; i += 8) e += std::abs(static_cast<int>(known[i]));
    if (e > loudest) loudest = e, loud = s;
  }
  double best = -1e300;
  *at = block_lag * BLOCK;
  for (int64_t lag = block_lag * BLOCK - 2 * BLOCK; lag <= block_lag * BLOCK + 2 * BLOCK; ++lag) {
    double sum = 0;
    for (int64_t i = loud; i < loud + window; ++i) {
      const int64_t t = i + lag;
      if (t >= 0 && t < static_cast<int64_t>(take.size())) sum += double(take[t]) * known[i];
    }
    if (sum > best) best = sum, *at = lag;
  }
  return best > 0;
}
