#include "engine/listening/feature_quanta.h"

#include "engine/listening/feature_registry.h"
#include "engine/listening/model_files.h"

int cells_per_value(int dim) {
  int cells = 1;
  for (;;) {
    long power = 1;
    for (int d = 0; d < dim; ++d) power *= cells + 1;
    if (power > MAX_QUANTA) return cells;
    ++cells;
  }
}

int num_quanta(int dim) {
  int cells = cells_per_value(dim), n = 1;
  for (int d = 0; d < dim; ++d) n *= cells;
  return n;
}

int value_cell(int row, float x, int cells) {
  // A value exactly at a cell's first value belongs to that cell, as a tree
  // cut there sends it above; the nudge keeps rounding from undoing that.
  int cell = static_cast<int>((cells - 1) * quantile_position(row, x) + 1e-4f);
  return cell < 0 ? 0 : cell > cells - 1 ? cells - 1 : cell;
}

int feature_quantum(int feature, const float* values) {
  const FEATURE& f = features.feature[feature];
  int cells = cells_per_value(f.dim);
  int quantum = 0;
  for (int d = f.dim - 1; d >= 0; --d)
    quantum = quantum * cells + value_cell(f.first_value + d, values[d], cells);
  return quantum;
}

float quantile_value(int row, float position) {
  const float* q = features.quantile[row];
  float x = position * (NUM_QUANTILES - 1);
  if (x <= 0) return q[0];
  if (x >= NUM_QUANTILES - 1) return q[NUM_QUANTILES - 1];
  int i = static_cast<int>(x);
  return q[i] + (x - i) * (q[i + 1] - q[i]);
}

float cell_value(int row, int cell, int cells) {
  return quantile_value(row, static_cast<float>(cell) / (cells - 1));
}
