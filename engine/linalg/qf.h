// Gaussian quadratic forms: possibly degenerate normal laws over a small
// vector, with directions known exactly (`null`), directions about which
// nothing is known (`inf`) and directions of finite positive variance
// (`fin`).
//
// Real-time safe except QFnew_heap and QFcopy_heap: everything else works in
// the temporary or the permanent pool.
//
// The law is concentrated on {x : null-transpose (x - m) = 0}; there its
// density is proportional to exp(-1/2 (x - m)-transpose S (x - m)), flat
// along `inf`. Forms are passed by value (sharing storage) and operations
// return new forms without changing their inputs.
#pragma once

#include "engine/linalg/matrix.h"

struct QF {
  MATRIX m;         // n x 1 mean, with no component along inf
  MATRIX S;         // n x n precision on fin, zero on null and inf
  float constant = 0;  // carried along by copies; nothing computes it
  MATRIX cov;       // n x n covariance on fin, zero on null and inf
  MATRIX null;      // n x k0 orthonormal basis: zero variance
  MATRIX inf;       // n x k1 orthonormal basis: infinite variance
  MATRIX fin;       // n x k2 orthonormal basis: finite positive variance
};

// Dimension of the form.
inline int QFdim(const QF& A) { return A.m.rows; }

// A producer may leave either S or cov unset (0 rows); this fills in the
// missing one as the restricted inverse of the other on fin.
QF QFcomplete(QF A);

// Constructors (temporary pool).
QF QFunif(int n);                 // no information
QF QFpoint(MATRIX m);             // point mass at m
QF QFmv(MATRIX m, MATRIX C);      // mean m, covariance C (zero directions exact)
// As QFmv, but first sets the negative diagonal elements of the caller's C
// to 0, and treats singular values of C below 0.0001 as zero.
QF QFmv_clamped(MATRIX m, MATRIX C);
// Independent coordinates with variances v[0..n-1]: 0 is exact, +infinity
// unconstrained, anything else finite. m is used as passed.
QF QFindep(int n, MATRIX m, const double* v);
QF QFiso(MATRIX m, double variance);  // covariance variance x identity
// Zero mean, nothing finite: coordinate i exact when flags[i] is non-zero,
// else unconstrained.
QF QFflags(int n, const int* flags);
// Coordinate i known to equal value; every other coordinate unconstrained.
QF QFfix_coord(int n, int i, double value);
// (time, tempo), independent, zero mean.
QF QFpair(double time_variance, double tempo_variance);
// Time unconstrained; tempo normal with mean tempo_mean and standard
// deviation tempo_sd.
QF QFpair_unif_time(double tempo_mean, double tempo_sd);

// Copies. QFcopy_into writes A into D's existing storage (D from
// QFnew_heap or QFcopy_perm of the same dimension).
void QFcopy_into(QF A, QF& D);
QF QFnew_heap(int n);
QF QFcopy_heap(QF A);
QF QFcopy_perm(QF A);

// The diagnostic check of the invariants: orthonormal spaces, mean off inf,
// S non-negative and zero on null and inf, S and cov inverse to each other
// on fin. Stops the program with the first failure.
void QFcheck(QF A);
