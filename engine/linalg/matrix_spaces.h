// Orthonormal bases of the spaces a matrix spans, leaves out, and shares
// with another.
//
// Real-time safe: temporary pool only (see matrix_decomp.h).
#pragma once

#include "engine/linalg/matrix.h"

// A split of a space into two orthonormal bases.
struct NULL_RANGE {
  MATRIX null;   // directions A sends to zero
  MATRIX range;  // the rest: A's row space
};

struct INTERSECTION {
  MATRIX common;      // span(A) intersected with span(B)
  MATRIX complement;  // see each operation
};

// Basis of A's column space: the columns of U with a non-zero singular value.
MATRIX Mrange(MATRIX A);

// The columns of V with zero and with non-zero singular value, each in V's
// column order.
NULL_RANGE Mnull_range(MATRIX A);
NULL_RANGE Mnull_range_abs(MATRIX A, double threshold);

// Intersection of span(A) and span(B); the complement is that of the
// intersection in the whole space.
INTERSECTION Mintersect(MATRIX A, MATRIX B);

// Intersection of span(A) and span(B); the complement is the part of span(A)
// orthogonal to it. Tolerance 0.001.
INTERSECTION Mint_comp(MATRIX A, MATRIX B);

// For a coordinate-aligned basis A (n x k): the unit vectors e_i, in
// increasing i, of the coordinates A does not reach (rows whose elements,
// truncated toward zero, sum to 0).
MATRIX Mcoord_complement(MATRIX A);

// The columns of A whose index has keep[index] set, in order.
MATRIX Mcolumns(MATRIX A, const bool* keep);
