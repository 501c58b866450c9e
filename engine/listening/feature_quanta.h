// The grid that feature training counts on: each feature value is cut into
// cells of equal probability by its quantile table, and a feature vector's
// cells combine into one quantum.
#pragma once

constexpr int MAX_QUANTA = 1000;  // per feature

// Cells per value for a feature of `dim` values: the largest c with
// c^dim <= 1000 (31 for two values).
int cells_per_value(int dim);

// cells_per_value(dim)^dim.
int num_quanta(int dim);

// The cell of value x of quantile row `row`: trunc((cells - 1) * position).
int value_cell(int row, float x, int cells);

// The quantum of feature f's vector: its cells in mixed radix, value 0 the
// least significant.
int feature_quantum(int feature, const float* values);

// The value at quantile position p (0 ... 1) of row `row`: the inverse of
// quantile_position, interpolating between the 100 entries.
float quantile_value(int row, float position);

// The value that stands for a cell when a tree is descended: the one at
// quantile position cell / (cells - 1), where the cell begins.
float cell_value(int row, int cell, int cells);
