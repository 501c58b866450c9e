/*
 * Builds Gaussian quadratic forms in the temporary pool and copies them into heap or permanent
 * storage. Each constructor fills the mean, the orthonormal bases null, inf and fin, and S and
 * cov. S is the restricted inverse of cov on fin, or both are zero when fin is empty.
 * Per-coordinate constructors turn flag arrays into coordinate unit vectors, while QFmv takes its
 * bases from an SVD of the covariance. The copy functions call QFcomplete first so that S and cov
 * are both present.
 */
#include "engine/linalg/qf.h"

#include <cmath>

#include "engine/core/stop.h"
#include "engine/linalg/matrix_pools.h"
#include "engine/linalg/matrix_solve.h"
#include "engine/linalg/matrix_spaces.h"

namespace {

void need_column(MATRIX m) {
  if (m.cols != 1) stop_program("m not vector in QFpoint\n");
}

// The unit vectors e_i for which pick[i] is set, in increasing i.
MATRIX unit_vectors(int n, const bool* pick) {
  // pick must have n entries; for example, n = 3 with pick = {1,0,1} gives columns e_0 and e_2, a
  // 3 x 2 matrix.
  int count = 0;
  for (int i = 0; i < n; ++i) count += pick[i];
  MATRIX B = Mzeros(n, count);
  for (int i = 0, to = 0; i < n; ++i)
    if (pick[i]) B.el[i][to++] = 1;
  return B;
}

// A form with no finite part: S and cov are zero.
QF exact_and_flat(MATRIX m, MATRIX null, MATRIX inf) {
  int n = m.rows;
  QF A;
  A.m = m;
  A.S = Mzeros(n, n);
  A.cov = Mzeros(n, n);
  A.null = null;
  A.inf = inf;
  // fin is an n x 0 basis here, so null and inf together must span the whole space.
  A.fin = Mnew(n, 0);
  return A;
}

// Pool copy whose storage holds `storage_cols` columns, so that a later
// QFcopy_into may store a wider basis of the same dimension.
MATRIX perm_copy(MATRIX A, int storage_rows, int storage_cols) {
  MATRIX B = Mnew_perm(storage_rows, storage_cols);
  // The matrix takes A's shape, while its storage stays at storage_rows x storage_cols as
  // allocated.
  B.rows = A.rows;
  B.cols = A.cols;
  for (int i = 0; i < A.rows; ++i)
    for (int j = 0; j < A.cols; ++j) B.el[i][j] = A.el[i][j];
  return B;
}

QF mv(MATRIX m, MATRIX C, NULL_RANGE spaces) {
  QF A;
  A.m = m;
  A.null = spaces.null;
  A.inf = Mnew(m.rows, 0);
  A.fin = spaces.range;
  // cov is projected onto the range of C, so C's zero directions carry exactly zero variance and S
  // inverts cov only there.
  MATRIX P = Mprojector(spaces.range);
  A.cov = Mm(Mm(P, C), P);
  A.S = Mrestricted_inv(A.cov, spaces.range);
  return A;
}

}  // namespace

QF QFcomplete(QF A) {
  if (A.cov.rows == 0)
    A.cov = Mrestricted_inv(A.S, A.fin);
  else if (A.S.rows == 0)
    A.S = Mrestricted_inv(A.cov, A.fin);
  return A;
}

QF QFunif(int n) { return exact_and_flat(Mzeros(n, 1), Mnew(n, 0), Miden(n)); }

QF QFpoint(MATRIX m) {
  need_column(m);
  return exact_and_flat(Mcopy(m), Miden(m.rows), Mnew(m.rows, 0));
}

QF QFmv(MATRIX m, MATRIX C) {
  if (m.cols != 1 || C.rows != m.rows || C.cols != m.rows) stop_program("bad input to QFmv\n");
  return mv(m, C, Mnull_range(C));
}

QF QFmv_clamped(MATRIX m, MATRIX C) {
  if (m.cols != 1 || C.rows != m.rows || C.cols != m.rows) stop_program("bad input to QFmv\n");
  // Trained covariances can come out slightly negative on the diagonal;
  // the correction is kept in the caller's matrix.
  for (int i = 0; i < C.rows; ++i)
    if (C.el[i][i] < 0) C.el[i][i] = 0;
  // Singular values below 0.0001 in absolute value count as zero, so near-singular trained
  // covariances get exact directions.
  return mv(m, C, Mnull_range_abs(C, 0.0001));
}

QF QFindep(int n, MATRIX m, const double* v) {
  if (m.rows != n) stop_program("problem in QFindep\n");
  need_column(m);
  // One pool block of 3n flags is split into the exact, flat and finite arrays.
  bool* exact = static_cast<bool*>(alloc_float(3 * sizeof(bool) * n));
  bool* flat = exact + n;
  bool* finite = flat + n;
  MATRIX cov = Mzeros(n, n);
  for (int i = 0; i < n; ++i) {
    // Each coordinate goes to exactly one basis: 0 is exact, +infinity is flat, and every other
    // value is finite with that value on cov's diagonal.
    exact[i] = v[i] == 0;
    flat[i] = std::isinf(v[i]) && v[i] > 0;
    finite[i] = !exact[i] && !flat[i];
    if (finite[i]) cov.el[i][i] = v[i];
  }
  QF A;
  A.m = m;
  A.cov = cov;
  A.null = unit_vectors(n, exact);
  A.inf = unit_vectors(n, flat);
  A.fin = unit_vectors(n, finite);
  A.S = Mrestricted_inv(cov, A.fin);
  return A;
}

QF QFiso(MATRIX m, double variance) {
  need_column(m);
  int n = m.rows;
  QF A;
  A.m = m;
  A.cov = Mscale(Miden(n), variance);
  // S is 1/variance times the identity; for example, a variance of 4 puts 0.25 on the diagonal.
  A.S = Mscale(Miden(n), 1 / variance);
  A.null = Mnew(n, 0);
  A.inf = Mnew(n, 0);
  A.fin = Miden(n);
  return A;
}

QF QFflags(int n, const int* flags) {
  bool* exact = static_cast<bool*>(alloc_float(2 * sizeof(bool) * n));
  bool* flat = exact + n;
  for (int i = 0; i < n; ++i) {
    exact[i] = flags[i] != 0;
    flat[i] = !exact[i];
  }
  // Each coordinate is exact when its flag is set and flat otherwise, so fin is always empty.
  return exact_and_flat(Mzeros(n, 1), unit_vectors(n, exact), unit_vectors(n, flat));
}

QF QFfix_coord(int n, int i, double value) {
  if (i < 0 || i >= n) stop_program("coordinate %d out of range in QFfix_coord\n", i);
  bool* exact = static_cast<bool*>(alloc_float(2 * sizeof(bool) * n));
  bool* flat = exact + n;
  for (int k = 0; k < n; ++k) {
    exact[k] = k == i;
    flat[k] = k != i;
  }
  QF A = exact_and_flat(Mzeros(n, 1), unit_vectors(n, exact), unit_vectors(n, flat));
  // Only the exact coordinate gets a mean; the others stay 0 because the mean must have no
  // component along inf.
  A.m.el[i][0] = value;
  return A;
}

QF QFpair(double time_variance, double tempo_variance) {
  double v[2] = {time_variance, tempo_variance};
  // The mean is all zeros, and QFindep decides from each variance whether the coordinate is exact,
  // flat or finite.
  return QFindep(2, Mzeros(2, 1), v);
}

QF QFpair_unif_time(double tempo_mean, double tempo_sd) {
  MATRIX m = Mzeros(2, 1);
  m.el[1][0] = tempo_mean;
  // An infinite time variance puts time in inf. The tempo variance is the squared standard
  // deviation, so sd 0.1 gives 0.01.
  double v[2] = {INFINITY, tempo_sd * tempo_sd};
  return QFindep(2, m, v);
}

void QFcopy_into(QF A, QF& D) {
  // Completing first ensures that both S and cov have data to copy into D.
  A = QFcomplete(A);
  Mcopy_into(A.m, D.m);
  Mcopy_into(A.S, D.S);
  Mcopy_into(A.cov, D.cov);
  Mcopy_into(A.null, D.null);
  Mcopy_into(A.inf, D.inf);
  Mcopy_into(A.fin, D.fin);
  D.constant = A.constant;
}

QF QFnew_heap(int n) {
  QF A;
  // Every basis gets full n x n storage so that QFcopy_into can later store any split of the n
  // directions.
  A.m = Mnew_heap(n, 1);
  A.S = Mnew_heap(n, n);
  A.cov = Mnew_heap(n, n);
  A.null = Mnew_heap(n, n);
  A.inf = Mnew_heap(n, n);
  A.fin = Mnew_heap(n, n);
  return A;
}

QF QFcopy_heap(QF A) {
  A = QFcomplete(A);
  QF D;
  D.m = Mcopy_heap(A.m);
  D.S = Mcopy_heap(A.S);
  D.constant = A.constant;
  D.cov = Mcopy_heap(A.cov);
  D.null = Mcopy_heap(A.null);
  D.inf = Mcopy_heap(A.inf);
  D.fin = Mcopy_heap(A.fin);
  return D;
}

QF QFcopy_perm(QF A) {
  A = QFcomplete(A);
  // n sizes every block; each basis is stored as n x n even when it holds fewer columns, so
  // QFcopy_into can widen it later.
  int n = QFdim(A);
  QF D;
  D.m = perm_copy(A.m, n, 1);
  D.S = perm_copy(A.S, n, n);
  D.constant = A.constant;
  D.cov = perm_copy(A.cov, n, n);
  D.null = perm_copy(A.null, n, n);
  D.inf = perm_copy(A.inf, n, n);
  D.fin = perm_copy(A.fin, n, n);
  return D;
}
