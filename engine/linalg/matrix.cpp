/*
 * Builds dense matrices in pool or heap storage and does their arithmetic. The pool constructors
 * go through make, which takes a row-pointer array and one contiguous data block from the given
 * allocator. Every arithmetic function that returns a matrix builds a fresh result in the
 * temporary pool through Mnew and leaves its inputs unchanged. Only Mclear and Mcopy_into write
 * into existing storage. Mnew leaves elements undefined, so the functions that accumulate start
 * from Mzeros. Any dimension mismatch stops the program.
 */
#include "engine/linalg/matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/stop.h"
#include "engine/linalg/matrix_pools.h"

namespace {

// One pointer block, then the rows back to back: the rows of a pool matrix
// are contiguous with stride `cols`, which lets the decompositions view
// them in place.
MATRIX make(int rows, int cols, void* (*take)(size_t)) {
  MATRIX A;
  A.rows = rows;
  A.cols = cols;
  // Sizes are computed in size_t, so rows * cols cannot overflow int before the request.
  A.el = static_cast<double**>(take(sizeof(double*) * static_cast<size_t>(rows)));
  double* data = static_cast<double*>(take(sizeof(double) * static_cast<size_t>(rows) * cols));
  for (int i = 0; i < rows; ++i) A.el[i] = data + static_cast<size_t>(i) * cols;
  return A;
}

// Uses only `from`'s shape, so `to` must have at least from.rows rows of from.cols elements each.
void copy_elements(MATRIX from, MATRIX to) {
  for (int i = 0; i < from.rows; ++i)
    std::memcpy(to.el[i], from.el[i], sizeof(double) * from.cols);
}

}  // namespace

MATRIX Mnew(int rows, int cols) { return make(rows, cols, alloc_float); }

MATRIX Mnew_perm(int rows, int cols) { return make(rows, cols, perm_alloc_float); }

MATRIX Mnew_heap(int rows, int cols) {
  // Storage is n x n with n = max(rows, cols, 1). A 3 x 5 request gets 5 rows of 5, so Mcopy_into
  // can later hold shapes up to 5 x 5 there. The row stride is n, not cols, so these rows lack the
  // back-to-back layout that make gives.
  int n = std::max({rows, cols, 1});
  MATRIX A;
  A.rows = rows;
  A.cols = cols;
  A.el = static_cast<double**>(heap_alloc_float(sizeof(double*) * n));
  double* data = static_cast<double*>(heap_alloc_float(sizeof(double) * n * n));
  for (int i = 0; i < n; ++i) A.el[i] = data + static_cast<size_t>(i) * n;
  return A;
}

MATRIX Mzeros(int rows, int cols) {
  MATRIX A = Mnew(rows, cols);
  Mclear(A);
  return A;
}

MATRIX Miden(int n) {
  MATRIX A = Mzeros(n, n);
  for (int i = 0; i < n; ++i) A.el[i][i] = 1;
  return A;
}

MATRIX Me1(int rows, int cols) {
  MATRIX A = Mzeros(rows, cols);
  if (rows > 0 && cols > 0) A.el[0][0] = 1;
  return A;
}

MATRIX Mfill(int rows, int cols, double value) {
  MATRIX A = Mnew(rows, cols);
  for (int i = 0; i < rows; ++i) std::fill(A.el[i], A.el[i] + cols, value);
  return A;
}

MATRIX Mcopy(MATRIX A) {
  MATRIX B = Mnew(A.rows, A.cols);
  copy_elements(A, B);
  return B;
}

MATRIX Mcopy_heap(MATRIX A) {
  MATRIX B = Mnew_heap(A.rows, A.cols);
  copy_elements(A, B);
  return B;
}

void Mcopy_into(MATRIX A, MATRIX& into) {
  // A null el or a 0 x 0 source stops. The shape is set before copying, so `into` afterwards
  // reports A's size.
  if (!A.el) stop_program("from matrix is unset\n");
  if (A.rows == 0 && A.cols == 0) stop_program("trying to copy an empty matrix\n");
  into.rows = A.rows;
  into.cols = A.cols;
  copy_elements(A, into);
}

void Mclear(MATRIX A) {
  for (int i = 0; i < A.rows; ++i) std::fill(A.el[i], A.el[i] + A.cols, 0.0);
}

MATRIX Mm(MATRIX A, MATRIX B) {
  if (A.cols != B.rows) stop_program("matrices incompatible in Mm");
  // C starts at zero because each row accumulates c[j] += A[i][k] * B[k][j] over k, and a zero
  // A[i][k] skips all of B's row k.
  MATRIX C = Mzeros(A.rows, B.cols);
  for (int i = 0; i < A.rows; ++i) {
    double* c = C.el[i];
    for (int k = 0; k < A.cols; ++k) {
      double a = A.el[i][k];
      if (a == 0) continue;  // projectors and bases are mostly zeros
      const double* b = B.el[k];
      for (int j = 0; j < B.cols; ++j) c[j] += a * b[j];
    }
  }
  return C;
}

MATRIX Madd(MATRIX A, MATRIX B) {
  if (A.rows != B.rows || A.cols != B.cols) stop_program("matrices incompatible in ma\n");
  MATRIX C = Mnew(A.rows, A.cols);
  for (int i = 0; i < A.rows; ++i)
    for (int j = 0; j < A.cols; ++j) C.el[i][j] = A.el[i][j] + B.el[i][j];
  return C;
}

MATRIX Msub(MATRIX A, MATRIX B) {
  if (A.rows != B.rows || A.cols != B.cols) stop_program("matrices incompatible in ms\n");
  MATRIX C = Mnew(A.rows, A.cols);
  for (int i = 0; i < A.rows; ++i)
    for (int j = 0; j < A.cols; ++j) C.el[i][j] = A.el[i][j] - B.el[i][j];
  return C;
}

MATRIX Mscale(MATRIX A, double x) {
  MATRIX C = Mnew(A.rows, A.cols);
  for (int i = 0; i < A.rows; ++i)
    for (int j = 0; j < A.cols; ++j) C.el[i][j] = x * A.el[i][j];
  return C;
}

MATRIX Mt(MATRIX A) {
  MATRIX C = Mnew(A.cols, A.rows);
  for (int i = 0; i < A.rows; ++i)
    for (int j = 0; j < A.cols; ++j) C.el[j][i] = A.el[i][j];
  return C;
}

MATRIX Mcat(MATRIX A, MATRIX B) {
  if (A.rows != B.rows) stop_program("matrices incompatible in Mcat\n");
  // Example: 2 x 3 and 2 x 1 give 2 x 4, with each row holding A's row and then B's row from
  // column A.cols.
  MATRIX C = Mnew(A.rows, A.cols + B.cols);
  for (int i = 0; i < A.rows; ++i) {
    std::memcpy(C.el[i], A.el[i], sizeof(double) * A.cols);
    std::memcpy(C.el[i] + A.cols, B.el[i], sizeof(double) * B.cols);
  }
  return C;
}

MATRIX Mvcat(MATRIX A, MATRIX B) {
  if (A.cols != B.cols) stop_program("matrices incompatible in Mvcat\n");
  MATRIX C = Mnew(A.rows + B.rows, A.cols);
  for (int i = 0; i < A.rows; ++i) std::memcpy(C.el[i], A.el[i], sizeof(double) * A.cols);
  for (int i = 0; i < B.rows; ++i)
    std::memcpy(C.el[A.rows + i], B.el[i], sizeof(double) * B.cols);
  return C;
}

double Mnorm(MATRIX A) {
  double sum = 0;
  for (int i = 0; i < A.rows; ++i)
    for (int j = 0; j < A.cols; ++j) sum += A.el[i][j] * A.el[i][j];
  return std::sqrt(sum);
}

double Mcompare(MATRIX A, MATRIX B) {
  if (A.rows != B.rows || A.cols != B.cols) stop_program("dimensions disagree in Mcompare\n");
  double difference = 0;
  for (int i = 0; i < A.rows; ++i)
    for (int j = 0; j < A.cols; ++j) {
      double d = A.el[i][j] - B.el[i][j];
      difference += d * d;
    }
  // Example: a difference norm of 0.2 gives 0.2 when Mnorm(A) is 0.5, and 0.05 when Mnorm(A) is 4.
  double scale = Mnorm(A);
  return std::sqrt(difference) / (scale < 1 ? 1 : scale);
}

MATRIX Mprojector(MATRIX B) {
  // Only entries with j <= i are computed and then mirrored, since B B-transpose is symmetric.
  // Entry (i, j) is the dot product of B's rows i and j, and with 0 columns every sum stays 0.
  MATRIX P = Mzeros(B.rows, B.rows);
  for (int i = 0; i < B.rows; ++i)
    for (int j = 0; j <= i; ++j) {
      double sum = 0;
      for (int k = 0; k < B.cols; ++k) sum += B.el[i][k] * B.el[j][k];
      P.el[i][j] = P.el[j][i] = sum;
    }
  return P;
}
