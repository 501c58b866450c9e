#include "engine/orchestra/multiscale_dtw.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// A level is warped whole when its matrix is at most this many cells
// (16 MB of costs); each coarser level has a quarter of the frames.
constexpr double FULL_MATRIX_CELLS = 4e6;
constexpr int LEVEL_FACTOR = 4;
// Cells either side of the coarser path's projection searched at a finer
// level: room for the coarse path to have been off by a few of its frames.
constexpr int BAND_RADIUS = 12;

// The columns searched in each row, [lo, hi], both never decreasing.
struct BAND {
  std::vector<int> lo, hi;
  std::vector<int64_t> offset;  // where each row's cells start
  int64_t cells = 0;
};

BAND full_band(int rows, int cols) {
  BAND b;
  b.lo.assign(rows, 0);
  b.hi.assign(rows, cols - 1);
  return b;
}

void finish_band(BAND& b) {
  b.offset.resize(b.lo.size());
  b.cells = 0;
  for (size_t r = 0; r < b.lo.size(); ++r) {
    b.offset[r] = b.cells;
    b.cells += b.hi[r] - b.lo[r] + 1;
  }
}

// The band at a finer level: the coarse path's cells blown up by `factor`,
// widened by BAND_RADIUS, kept monotone so the path can always continue.
BAND band_around(const std::vector<WARP_STEP>& coarse, int factor, int rows, int cols) {
  BAND b;
  b.lo.assign(rows, cols);
  b.hi.assign(rows, -1);
  for (const WARP_STEP& s : coarse)
    for (int r = s.row * factor; r < std::min(rows, (s.row + 1) * factor); ++r) {
      b.lo[r] = std::min(b.lo[r], s.col * factor);
      b.hi[r] = std::max(b.hi[r], std::min(cols - 1, (s.col + 1) * factor - 1));
    }
  std::vector<int> lo(rows), hi(rows);
  for (int r = 0; r < rows; ++r) {
    int a = std::max(0, r - BAND_RADIUS), z = std::min(rows - 1, r + BAND_RADIUS);
    lo[r] = cols;
    hi[r] = -1;
    for (int q = a; q <= z; ++q) {
      lo[r] = std::min(lo[r], b.lo[q]);
      hi[r] = std::max(hi[r], b.hi[q]);
    }
    lo[r] = std::max(0, lo[r] - BAND_RADIUS);
    hi[r] = std::min(cols - 1, hi[r] + BAND_RADIUS);
  }
  b.lo = lo;
  b.hi = hi;
  return b;
}

// Pinned cells (sorted, both coordinates increasing): rows before a pin
// stay left of its column, rows after it right of it, so the path crosses
// the pinned row at the pinned column. At a coarse level pins may share a
// cell, so the bounds are not strict there.
void apply_pins(BAND& b, const std::vector<WARP_STEP>& pins, int factor) {
  if (pins.empty()) return;
  const int rows = static_cast<int>(b.lo.size());
  const int gap = factor == 1 ? 1 : 0;
  size_t next = 0;  // the first pin whose row is above q
  for (int q = 0; q < rows; ++q) {
    while (next < pins.size() && std::min(rows - 1, pins[next].row / factor) <= q) ++next;
    // The last pin at or below q, and the first one above it.
    if (next > 0) {
      const WARP_STEP& p = pins[next - 1];
      int r = std::min(rows - 1, p.row / factor), c = p.col / factor;
      if (r < q) b.lo[q] = std::max(b.lo[q], c + gap);
      if (r == q) b.lo[q] = std::min(b.lo[q], c), b.hi[q] = std::max(b.hi[q], c);
    }
    if (next < pins.size()) b.hi[q] = std::min(b.hi[q], pins[next].col / factor - gap);
  }
  for (int q = 0; q < rows; ++q) b.hi[q] = std::max(b.hi[q], b.lo[q]);
}

// Monotone bounds, every row reaching the next, the corners inside.
void make_passable(BAND& b, int cols) {
  const int rows = static_cast<int>(b.lo.size());
  b.lo[0] = 0;
  b.hi[rows - 1] = cols - 1;
  for (int r = 0; r < rows; ++r) b.lo[r] = std::clamp(b.lo[r], 0, cols - 1);
  for (int r = 1; r < rows; ++r) b.lo[r] = std::max(b.lo[r], b.lo[r - 1]);
  for (int r = 0; r < rows; ++r) b.hi[r] = std::clamp(b.hi[r], b.lo[r], cols - 1);
  for (int r = rows - 2; r >= 0; --r) b.hi[r] = std::min(b.hi[r], b.hi[r + 1]);
  for (int r = 0; r + 1 < rows; ++r) b.hi[r] = std::max({b.hi[r], b.lo[r], b.lo[r + 1] - 1});
}

WARP warp_in_band(const FEATURE_FRAMES& rec, const FEATURE_FRAMES& score, BAND band) {
  finish_band(band);
  const int rows = rec.count;
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> acc(band.cells, inf);
  std::vector<uint8_t> from(band.cells, 0);  // 0 start, 1 diagonal, 2 from the row above, 3 from the left
  auto at = [&](int r, int c) -> float {
    if (r < 0 || c < band.lo[r] || c > band.hi[r]) return inf;
    return acc[band.offset[r] + c - band.lo[r]];
  };
  for (int r = 0; r < rows; ++r)
    for (int c = band.lo[r]; c <= band.hi[r]; ++c) {
      float cost = frame_cost(rec, r, score, c);
      int64_t i = band.offset[r] + c - band.lo[r];
      if (r == 0 && c == 0) {
        acc[i] = cost;
        continue;
      }
      float diag = at(r - 1, c - 1), up = at(r - 1, c), left = c > band.lo[r] ? acc[i - 1] : inf;
      float best = diag;
      uint8_t step = 1;
      if (up < best) best = up, step = 2;
      if (left < best) best = left, step = 3;
      acc[i] = best + cost;
      from[i] = step;
    }
  WARP w;
  int r = rows - 1, c = score.count - 1;
  double total = 0;
  while (true) {
    w.path.push_back({r, c});
    total += frame_cost(rec, r, score, c);
    if (r == 0 && c == 0) break;
    uint8_t step = from[band.offset[r] + c - band.lo[r]];
    if (step == 1) --r, --c;
    else if (step == 2) --r;
    else if (step == 3) --c;
    else break;  // unreachable cell: the band was cut off (never for a sound band)
  }
  std::reverse(w.path.begin(), w.path.end());
  w.mean_cost = total / w.path.size();
  return w;
}

}  // namespace

WARP multiscale_warp(const FEATURE_FRAMES& recording, const FEATURE_FRAMES& score,
                     const std::vector<WARP_STEP>& pinned) {
  std::vector<int> factors{1};
  const FEATURE_FRAMES* r = &recording;
  const FEATURE_FRAMES* s = &score;
  std::vector<FEATURE_FRAMES> rec_levels, score_levels;
  rec_levels.reserve(16);
  score_levels.reserve(16);
  while (static_cast<double>(r->count) * s->count > FULL_MATRIX_CELLS && r->count > 4 * BAND_RADIUS &&
         s->count > 4 * BAND_RADIUS) {
    rec_levels.push_back(coarser(*r, LEVEL_FACTOR));
    score_levels.push_back(coarser(*s, LEVEL_FACTOR));
    r = &rec_levels.back();
    s = &score_levels.back();
    factors.push_back(factors.back() * LEVEL_FACTOR);
  }
  int level = static_cast<int>(rec_levels.size());
  BAND band = full_band(r->count, s->count);
  apply_pins(band, pinned, factors[level]);
  make_passable(band, s->count);
  WARP w = warp_in_band(*r, *s, band);
  for (--level; level >= 0; --level) {
    const FEATURE_FRAMES& rf = level == 0 ? recording : rec_levels[level - 1];
    const FEATURE_FRAMES& sf = level == 0 ? score : score_levels[level - 1];
    BAND b = band_around(w.path, LEVEL_FACTOR, rf.count, sf.count);
    apply_pins(b, pinned, factors[level]);
    make_passable(b, sf.count);
    w = warp_in_band(rf, sf, b);
  }
  return w;
}
