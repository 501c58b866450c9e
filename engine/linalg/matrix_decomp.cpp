#include "engine/linalg/matrix_decomp.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/linalg/matrix_io.h"
#include "engine/linalg/matrix_pools.h"

namespace {

// Fixed capacity keeps Eigen's own storage on the stack; the heap-backed
// type is only for matrices beyond it.
using SmallMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor,
                                  DECOMP_MAX_DIM, DECOMP_MAX_DIM>;
using LargeMatrix = Eigen::MatrixXd;
using RowView = Eigen::Map<Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>;

// Pool matrices made by Mnew keep their rows back to back.
RowView view(MATRIX A) { return RowView(A.rows > 0 ? A.el[0] : nullptr, A.rows, A.cols); }

bool fits(int rows, int cols) { return rows <= DECOMP_MAX_DIM && cols <= DECOMP_MAX_DIM; }

constexpr int SVD_ATTEMPTS = 8;
constexpr double ZERO_NORM = 0.001;
constexpr double RELATIVE_ZERO = 0.00001;
constexpr double ZERO_PIVOT = 1e-20;

// Decomposes `work` (p x c, p >= c); writes the first U.rows rows of U,
// all of V and the singular values. False when the decomposition fails.
template <class Mat>
bool decompose(MATRIX work, MATRIX U, MATRIX V, double* singular) {
  Eigen::JacobiSVD<Mat> svd(view(work), Eigen::ComputeThinU | Eigen::ComputeFullV);
  if (svd.info() != Eigen::Success) return false;
  for (int k = 0; k < work.cols; ++k) {
    singular[k] = svd.singularValues()(k);
    if (!std::isfinite(singular[k])) return false;
  }
  view(U) = svd.matrixU().topRows(U.rows);
  view(V) = svd.matrixV();
  return true;
}

// The general case: a zero-padded working copy with at least as many rows
// as columns, perturbing A and retrying when the decomposition fails.
// Returns U, V and the raw singular values in W's diagonal.
SVD decompose_padded(MATRIX A) {
  int r = A.rows, c = A.cols;
  SVD result{Mnew(r, c), Mzeros(c, c), Mnew(c, c)};
  double* singular = static_cast<double*>(alloc_float(sizeof(double) * c));
  MATRIX work = Mzeros(std::max(r, c), c);
  for (int attempt = 1; attempt <= SVD_ATTEMPTS; ++attempt) {
    for (int i = 0; i < r; ++i) std::copy(A.el[i], A.el[i] + c, work.el[i]);
    bool done = fits(work.rows, c) ? decompose<SmallMatrix>(work, result.U, result.V, singular)
                                   : decompose<LargeMatrix>(work, result.U, result.V, singular);
    if (done) {
      for (int k = 0; k < c; ++k) result.W.el[k][k] = singular[k];
      return result;
    }
    A.el[attempt % r][attempt % c] += 1e-6;
  }
  log_line("didn't converge in %d tries at singular vaule decomp\n", SVD_ATTEMPTS);
  Mprint(A);
  stop_after_log("didn't converge in 8 tries at singular vaule decomp\n");
}

// The shapes whose decomposition needs no arithmetic.
bool trivial_svd(MATRIX A, SVD* out) {
  if (A.cols == 0) {
    *out = {Mnew(A.rows, 0), Mnew(0, 0), Mnew(0, 0)};
    return true;
  }
  if (A.rows == 0) {
    *out = {Mnew(0, A.cols), Mzeros(A.cols, A.cols), Miden(A.cols)};
    return true;
  }
  return false;
}

// All of A's directions are null: U holds the first unit vectors.
SVD zero_svd(MATRIX A) {
  SVD result{Mzeros(A.rows, A.cols), Mzeros(A.cols, A.cols), Miden(A.cols)};
  for (int i = 0; i < std::min(A.rows, A.cols); ++i) result.U.el[i][i] = 1;
  return result;
}

// A single column is its own decomposition: U = A / |A|, W = |A|, V = 1.
SVD column_svd(MATRIX A, double norm, double singular) {
  if (norm == 0) return zero_svd(A);
  SVD result{Mscale(A, 1 / norm), Mnew(1, 1), Miden(1)};
  result.W.el[0][0] = singular;
  return result;
}

template <class Mat>
void lu_solve_in(MATRIX scaled, MATRIX rhs, MATRIX X) {
  Eigen::PartialPivLU<Mat> lu(view(scaled));
  Mat factors = lu.matrixLU();
  // Eigen leaves an exactly zero pivot in place; the engine has always
  // divided by a tiny number instead, which keeps singular but consistent
  // systems solvable. The column below such a pivot is zero, so patching
  // the factors afterwards gives the same result as patching during
  // elimination.
  for (int i = 0; i < scaled.rows; ++i)
    if (factors(i, i) == 0) factors(i, i) = ZERO_PIVOT;
  Mat x = lu.permutationP() * view(rhs);
  factors.template triangularView<Eigen::UnitLower>().solveInPlace(x);
  factors.template triangularView<Eigen::Upper>().solveInPlace(x);
  view(X) = x;
}

}  // namespace

SVD Msvd(MATRIX A) {
  SVD result;
  if (trivial_svd(A, &result)) return result;
  double norm = Mnorm(A);
  if (norm < ZERO_NORM) return zero_svd(A);
  if (A.cols == 1) return column_svd(A, norm, norm);
  result = decompose_padded(A);
  double largest = 0;
  for (int k = 0; k < A.cols; ++k) largest = std::max(largest, result.W.el[k][k]);
  for (int k = 0; k < A.cols; ++k)
    if (result.W.el[k][k] < RELATIVE_ZERO * largest) result.W.el[k][k] = 0;
  return result;
}

SVD Msvd_abs(MATRIX A, double threshold) {
  SVD result;
  if (trivial_svd(A, &result)) return result;
  if (A.cols == 1) {
    double norm = Mnorm(A);
    return column_svd(A, norm, threshold < norm ? norm : 0);
  }
  result = decompose_padded(A);
  for (int k = 0; k < A.cols; ++k)
    if (result.W.el[k][k] < threshold) result.W.el[k][k] = 0;
  return result;
}

MATRIX lu_solve(MATRIX M, MATRIX B) {
  int n = M.rows;
  MATRIX X = Mnew(n, B.cols);
  if (n == 0) return X;
  // Equilibrating the rows makes partial pivoting choose pivots by their
  // size relative to their row, as implicit scaling does, without changing
  // the solution.
  MATRIX scaled = Mnew(n, n);
  MATRIX rhs = Mnew(n, B.cols);
  for (int i = 0; i < n; ++i) {
    double largest = 0;
    for (int j = 0; j < n; ++j) largest = std::max(largest, std::fabs(M.el[i][j]));
    if (largest == 0) numerical_error("Singular matrix in routine dludcmp");
    for (int j = 0; j < n; ++j) scaled.el[i][j] = M.el[i][j] / largest;
    for (int j = 0; j < B.cols; ++j) rhs.el[i][j] = B.el[i][j] / largest;
  }
  if (fits(n, std::max(n, B.cols)))
    lu_solve_in<SmallMatrix>(scaled, rhs, X);
  else
    lu_solve_in<LargeMatrix>(scaled, rhs, X);
  return X;
}

void numerical_error(const char* message) {
  stop_program("Numerical Recipes run-time error...\n%s\n...now exiting to system...\n", message);
}
