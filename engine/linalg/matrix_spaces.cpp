/*
 * Derives orthonormal bases from an SVD. The columns of U or V are kept or dropped by whether
 * their singular value is non-zero, and Mcolumns makes the selection. Intersections are found as
 * null spaces of matrices built from projectors. Mcoord_complement reads a coordinate-aligned
 * basis row by row. Flag arrays come from the temporary pool, so they last until the next
 * reset_matrix_buff.
 */
#include "engine/linalg/matrix_spaces.h"

#include "engine/core/stop.h"
#include "engine/linalg/matrix_decomp.h"
#include "engine/linalg/matrix_pools.h"

namespace {

constexpr double SAME_SPACE = 0.001;

bool* nonzero_singular(SVD svd) {
  int c = svd.W.rows;
  // The bool flags are taken from the temporary pool and are never freed one by one.
  bool* keep = static_cast<bool*>(alloc_float(sizeof(bool) * c));
  // This is an exact zero test; any thresholding has already been done by Msvd or Msvd_abs.
  for (int k = 0; k < c; ++k) keep[k] = svd.W.el[k][k] != 0;
  return keep;
}

NULL_RANGE split(SVD svd) {
  int c = svd.W.rows;
  bool* range = nonzero_singular(svd);
  bool* null = static_cast<bool*>(alloc_float(sizeof(bool) * c));
  for (int k = 0; k < c; ++k) null[k] = !range[k];
  return {Mcolumns(svd.V, null), Mcolumns(svd.V, range)};
}

}  // namespace

MATRIX Mcolumns(MATRIX A, const bool* keep) {
  int count = 0;
  // keep must have A.cols entries. If no column is kept, count is 0 and the result is an A.rows x
  // 0 matrix.
  for (int j = 0; j < A.cols; ++j) count += keep[j];
  MATRIX C = Mnew(A.rows, count);
  for (int i = 0; i < A.rows; ++i) {
    int to = 0;
    for (int j = 0; j < A.cols; ++j)
      if (keep[j]) C.el[i][to++] = A.el[i][j];
  }
  return C;
}

MATRIX Mrange(MATRIX A) {
  SVD svd = Msvd(A);
  return Mcolumns(svd.U, nonzero_singular(svd));
}

NULL_RANGE Mnull_range(MATRIX A) { return split(Msvd(A)); }

NULL_RANGE Mnull_range_abs(MATRIX A, double threshold) { return split(Msvd_abs(A, threshold)); }

INTERSECTION Mintersect(MATRIX A, MATRIX B) {
  int n = A.rows;
  // With either span empty, the intersection is empty and its complement is the whole space.
  if (A.cols == 0 || B.cols == 0) return {Mnew(n, 0), Miden(n)};
  // x is in both spans exactly when P_A P_B x = x.
  MATRIX M = Msub(Miden(n), Mm(Mprojector(A), Mprojector(B)));
  NULL_RANGE spaces = Mnull_range(M);
  return {spaces.null, spaces.range};
}

INTERSECTION Mint_comp(MATRIX A, MATRIX B) {
  if (A.rows != B.rows) stop_program("matrices disagree in Mint_comp\n");
  int n = A.rows;
  // If B is empty, nothing is shared and all of A is complement. If A is empty, both parts are A's
  // empty basis.
  if (B.cols == 0) return {B, A};
  if (A.cols == 0) return {A, A};
  if (A.cols == 1 && B.cols == 1) {
    // One line each: the same line, pointing either way, or not.
    if (Mnorm(Msub(A, B)) < SAME_SPACE || Mnorm(Madd(A, B)) < SAME_SPACE) return {A, Mnew(n, 0)};
    return {Mnew(n, 0), A};
  }
  // M is the identity on directions of span(A) inside span(B) and zero on
  // those orthogonal to it.
  MATRIX At = Mt(A);
  MATRIX M = Mm(Mm(At, Mprojector(B)), A);
  // If M is near zero, no direction of span(A) lies in span(B); if M is near the identity, all of
  // span(A) does.
  if (Mnorm(M) < SAME_SPACE) return {Mnew(n, 0), A};
  MATRIX shortfall = Msub(M, Miden(A.cols));
  if (Mnorm(shortfall) < SAME_SPACE) return {A, Mnew(n, 0)};
  // The null space of M - I, in A's coordinates, holds the directions the projector keeps.
  // Multiplying by A turns both parts back into n-row bases.
  NULL_RANGE spaces = Mnull_range(shortfall);
  return {Mm(A, spaces.null), Mm(A, spaces.range)};
}

MATRIX Mcoord_complement(MATRIX A) {
  bool* unreached = static_cast<bool*>(alloc_float(sizeof(bool) * A.rows));
  int count = 0;
  for (int i = 0; i < A.rows; ++i) {
    long sum = 0;
    // Elements are truncated before summing, so a row whose entries are all 0.5 counts as
    // unreached; this relies on 0/1 entries.
    for (int j = 0; j < A.cols; ++j) sum += static_cast<long>(A.el[i][j]);
    unreached[i] = sum == 0;
    count += unreached[i];
  }
  MATRIX C = Mzeros(A.rows, count);
  for (int i = 0, to = 0; i < A.rows; ++i)
    if (unreached[i]) C.el[i][to++] = 1;
  return C;
}
