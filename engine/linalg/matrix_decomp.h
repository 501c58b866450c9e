// Singular value and LU decompositions of MATRIX values (Eigen underneath).
//
// Real-time safe for matrices up to DECOMP_MAX_DIM rows and columns: the
// working copies come from the temporary pool and Eigen works in
// fixed-capacity storage on the stack, so nothing touches the heap. Larger
// matrices (never met in a performance) use Eigen's heap-backed types.
#pragma once

#include "engine/linalg/matrix.h"

constexpr int DECOMP_MAX_DIM = 32;  // twice the largest clique form, with room to spare

// A = U W V-transpose: U r x c, W c x c diagonal, V c x c with orthonormal
// columns. Singular values come largest first; the columns of U and V
// follow them.
struct SVD {
  MATRIX U;
  MATRIX W;
  MATRIX V;
};

// Singular values below 0.00001 of the largest count as 0. A matrix whose
// norm is below 0.001 counts as zero: W = 0, V = identity. The
// decomposition of A is retried after perturbing A itself (by 1e-6, the
// change stays) when it fails.
SVD Msvd(MATRIX A);

// As Msvd with an absolute threshold: singular values below `threshold`
// become 0, and there is no small-norm rule.
SVD Msvd_abs(MATRIX A, double threshold);

// X with M X = B for square M (n x n) and B n x m, by LU with partial
// pivoting on row-equilibrated M. A row of M that is all zero is a numerical
// breakdown (see numerical_error); an exactly zero pivot is taken as 1e-20.
MATRIX lu_solve(MATRIX M, MATRIX B);

// Stops the program for a breakdown in the numerical routines, with the
// texts those routines have always printed.
[[noreturn]] void numerical_error(const char* message);
