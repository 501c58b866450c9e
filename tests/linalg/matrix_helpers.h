// Small helpers for the matrix and quadratic-form tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "engine/core/stop.h"
#include "engine/linalg/matrix.h"
#include "engine/linalg/matrix_pools.h"
#include "tests/support/test_support.h"

// Each test starts with an empty temporary pool.
class PoolTest : public ::testing::Test {
 protected:
  // Resetting here means no test inherits space used by an earlier one.
  void SetUp() override { reset_matrix_buff(); }
};

// The column count is taken from the first row and every row is assumed to have that length; an
// empty list gives a 0x0 matrix.
inline MATRIX M(std::initializer_list<std::initializer_list<double>> rows) {
  int r = static_cast<int>(rows.size());
  int c = r ? static_cast<int>(rows.begin()->size()) : 0;
  MATRIX A = Mnew(r, c);
  int i = 0;
  for (const auto& row : rows) {
    int j = 0;
    for (double x : row) A.el[i][j++] = x;
    ++i;
  }
  return A;
}

inline MATRIX col(std::initializer_list<double> values) {
  MATRIX A = Mnew(static_cast<int>(values.size()), 1);
  int i = 0;
  for (double x : values) A.el[i++][0] = x;
  return A;
}

// Shapes are compared first, then every element; the negated test makes any NaN difference a
// failure, and tolerance 0 demands exact equality.
inline ::testing::AssertionResult near(MATRIX A, MATRIX B, double tolerance) {
  if (A.rows != B.rows || A.cols != B.cols)
    return ::testing::AssertionFailure() << A.rows << "x" << A.cols << " against " << B.rows << "x"
                                         << B.cols;
  for (int i = 0; i < A.rows; ++i)
    for (int j = 0; j < A.cols; ++j)
      if (!(std::abs(A.el[i][j] - B.el[i][j]) <= tolerance))
        return ::testing::AssertionFailure()
               << "(" << i << "," << j << "): " << A.el[i][j] << " against " << B.el[i][j];
  return ::testing::AssertionSuccess();
}

// Same column space: each projector equals the other.
inline ::testing::AssertionResult same_span(MATRIX A, MATRIX B, double tolerance = 1e-9) {
  // Column counts must match too, so equal spans given with different numbers of basis columns
  // fail.
  if (A.cols != B.cols)
    return ::testing::AssertionFailure() << A.cols << " columns against " << B.cols;
  return near(Mprojector(A), Mprojector(B), tolerance);
}

// Columns orthonormal.
inline ::testing::AssertionResult orthonormal(MATRIX B, double tolerance = 1e-9) {
  // B^T B equals the identity exactly when the columns are orthonormal.
  return near(Mm(Mt(B), B), Miden(B.cols), tolerance);
}
