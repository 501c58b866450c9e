// Quadratic forms for the tests: ordinary Gaussians and the law checks.
#pragma once

#include "engine/linalg/qf.h"
#include "tests/linalg/matrix_helpers.h"

// Checks the invariants and hands the form back, so that every result of a
// test passes QFcheck on its way to the assertions.
inline QF checked(QF A) {
  std::string stop = stop_message([&] { QFcheck(A); });
  EXPECT_EQ(stop, "") << "QFcheck";
  return A;
}

// Full covariance of a form with no exact and no unconstrained direction.
inline ::testing::AssertionResult is_gaussian(QF A, MATRIX mean, MATRIX cov, double tolerance) {
  if (A.null.cols != 0 || A.inf.cols != 0)
    return ::testing::AssertionFailure() << A.null.cols << " exact and " << A.inf.cols
                                         << " unconstrained directions";
  ::testing::AssertionResult same_mean = near(A.m, mean, tolerance);
  if (!same_mean) return same_mean << " (mean)";
  ::testing::AssertionResult same_cov = near(A.cov, cov, tolerance);
  if (!same_cov) return same_cov << " (covariance)";
  return near(Mm(A.S, cov), Miden(cov.rows), tolerance * 10) << " (precision)";
}
