// Linear systems and inverses restricted to a subspace.
//
// Real-time safe: temporary pool only (see matrix_decomp.h).
#pragma once

#include "engine/linalg/matrix.h"

// Least-squares solution of M x = b (b a column): V W+ U-transpose b from
// Msvd(M), inverting only the non-zero singular values.
MATRIX Msolve(MATRIX M, MATRIX b);

// Solution of M x = b for square M by LU; a zero vector when M or b is
// numerically zero (norm below 0.001).
MATRIX Mlu_solve(MATRIX M, MATRIX b);

// B (B-transpose M B)^-1 B-transpose for symmetric M (n x n) and an
// orthonormal basis B (n x k): the inverse of M on span(B), zero elsewhere.
MATRIX Mrestricted_inv(MATRIX M, MATRIX B);

// B (B-transpose M B)^-1 B-transpose b, by Mlu_solve.
MATRIX Mrestricted_solve(MATRIX M, MATRIX b, MATRIX B);
