#include "engine/linalg/qf_ops.h"

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/linalg/matrix_solve.h"
#include "engine/linalg/matrix_spaces.h"

namespace {

constexpr double CONFLICT_REPORTED = 0.0001;

// span(A) + span(B); when one side is empty the other basis is kept as it is.
MATRIX span_union(MATRIX A, MATRIX B) {
  if (A.cols == 0) return B;
  if (B.cols == 0) return A;
  return Mnull_range(Mt(Mcat(A, B))).range;
}

// The orthogonal complement of span(A) + span(B).
MATRIX complement_of(MATRIX A, MATRIX B) {
  if (A.cols == 0 && B.cols == 0) return Miden(A.rows);
  return Mnull_range(Mt(Mcat(A, B))).null;
}

MATRIX span_intersection(MATRIX A, MATRIX B) { return Mintersect(A, B).common; }

// x without its component along the orthonormal basis B.
MATRIX remove_along(MATRIX x, MATRIX B) {
  if (B.cols == 0) return x;
  return Msub(x, Mm(B, Mm(Mt(B), x)));
}

// The projector onto the complement of span(B).
MATRIX complement_projector(MATRIX B) { return Msub(Miden(B.rows), Mprojector(B)); }

MATRIX sandwich(MATRIX P, MATRIX X) { return Mm(Mm(P, X), P); }

// The point of span(null) that meets both forms' exact constraints, in the
// least-squares sense when they disagree.
MATRIX exact_point(const QF& A, const QF& B, MATRIX null, bool report_conflict) {
  if (A.null.cols == 0 && B.null.cols == 0) return Mzeros(QFdim(A), 1);
  if (B.null.cols == 0) return Mm(Mprojector(A.null), A.m);
  if (A.null.cols == 0) return Mm(Mprojector(B.null), B.m);
  MATRIX At = Mt(A.null), Bt = Mt(B.null);
  MATRIX system = Mvcat(Mm(At, null), Mm(Bt, null));
  MATRIX targets = Mvcat(Mm(At, A.m), Mm(Bt, B.m));
  MATRIX x0 = Mm(null, Msolve(system, targets));
  if (report_conflict) {
    double conflict = Mnorm(Mm(At, Msub(x0, A.m))) + Mnorm(Mm(Bt, Msub(x0, B.m)));
    if (conflict > CONFLICT_REPORTED) log_line("trying to solve conflicting constraints (%f)\n", conflict);
  }
  return x0;
}

}  // namespace

QF QFproduct(QF A, QF B, bool report_conflict) {
  int n = QFdim(A);
  if (A.inf.cols == n) return B;
  if (B.inf.cols == n) return A;
  A = QFcomplete(A);
  B = QFcomplete(B);

  QF R;
  R.null = span_union(A.null, B.null);
  R.inf = span_intersection(A.inf, B.inf);
  R.fin = complement_of(R.null, R.inf);

  MATRIX x0 = exact_point(A, B, R.null, report_conflict);
  R.S = sandwich(complement_projector(R.null), Madd(A.S, B.S));
  R.cov = Mrestricted_inv(R.S, R.fin);
  // The mean minimises the sum of the two quadratic forms on the set where
  // the exact constraints hold.
  MATRIX pull = Madd(Mm(A.S, Msub(A.m, x0)), Mm(B.S, Msub(B.m, x0)));
  R.m = remove_along(Madd(x0, Mm(R.cov, pull)), R.inf);
  return R;
}

QF QFquotient(QF A, QF B) {
  A = QFcomplete(A);
  B = QFcomplete(B);
  QF R;
  R.null = A.null;
  R.inf = A.inf;
  R.fin = A.fin;
  MATRIX P = complement_projector(A.null);
  R.S = sandwich(P, Msub(A.S, B.S));
  R.cov = Mrestricted_inv(R.S, A.fin);
  MATRIX x0 = Mm(Mprojector(A.null), A.m);
  MATRIX pull = Msub(Mm(A.S, Msub(A.m, x0)), Mm(B.S, Msub(B.m, x0)));
  R.m = Madd(x0, Mm(R.cov, pull));
  return R;
}

QF QFsum(QF A, QF B) {
  A = QFcomplete(A);
  B = QFcomplete(B);
  QF R;
  R.null = span_intersection(A.null, B.null);
  R.inf = span_union(A.inf, B.inf);
  R.fin = complement_of(R.null, R.inf);
  R.cov = sandwich(Mprojector(R.fin), Madd(A.cov, B.cov));
  R.m = remove_along(Madd(A.m, B.m), R.inf);
  R.S = Mrestricted_inv(R.cov, R.fin);
  return R;
}

QF QFtransform(QF A, MATRIX L) {
  A = QFcomplete(A);
  QF R;
  // Directions of y that the random part of x cannot reach are exact.
  NULL_RANGE reach = Mnull_range(Mt(Mm(L, Mcat(A.fin, A.inf))));
  R.null = reach.null;
  R.inf = Mrange(Mm(L, A.inf));
  R.fin = Mint_comp(reach.range, R.inf).complement;
  R.m = remove_along(Mm(L, A.m), R.inf);
  R.cov = sandwich(Mprojector(R.fin), Mm(Mm(L, A.cov), Mt(L)));
  R.S = Mrestricted_inv(R.cov, R.fin);
  return R;
}

QF QFpromote(QF A, MATRIX P) {
  if (P.cols != QFdim(A)) stop_program("dimension mismatch in QFpromote\n");
  A = QFcomplete(A);
  MATRIX Pt = Mt(P);
  QF R;
  R.m = Mm(P, A.m);
  R.S = Mm(Mm(P, A.S), Pt);
  R.cov = Mm(Mm(P, A.cov), Pt);
  R.null = Mm(P, A.null);
  R.inf = Mcat(Mm(P, A.inf), Mcoord_complement(P));
  R.fin = Mm(P, A.fin);
  return R;
}

QF QFconditional(MATRIX A_map, QF E) {
  E = QFcomplete(E);
  int child = A_map.rows, parent = A_map.cols;
  // M z = y - A_map x for the stacked z = (x, y).
  MATRIX M = Mcat(Mscale(A_map, -1), Miden(child));
  MATRIX Mt_ = Mt(M);
  // Parent and child moving together along y = A_map x, and the child
  // alone along the noise's unconstrained directions.
  MATRIX together = Mvcat(Miden(parent), A_map);
  MATRIX noise_flat = Mvcat(Mzeros(parent, E.inf.cols), E.inf);

  QF R;
  R.inf = Mrange(Mcat(together, noise_flat));
  R.null = Mrange(Mm(Mt_, E.null));
  R.fin = complement_of(R.null, R.inf);
  // The precision of M z is S_E; on the set where the exact constraints
  // hold it acts through the directions off `null`. Projecting there
  // (rather than inverting on the span of M-transpose fin_E first) keeps
  // the variances right when the noise has exact and finite directions
  // that M does not keep orthogonal.
  R.S = sandwich(complement_projector(R.null), Mm(Mm(Mt_, E.S), M));
  R.cov = Mrestricted_inv(R.S, R.fin);
  R.m = remove_along(Mvcat(Mzeros(parent, 1), E.m), R.inf);
  return R;
}

QF QFmake_pos_unif(QF A) {
  int n = QFdim(A);
  if (n != 1 && n != 2) stop_program("maybe problem in QFmake_pos_unif\n");
  const int time_free[2] = {0, 1};
  return QFsum(QFflags(n, time_free), A);
}
