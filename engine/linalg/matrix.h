// Dense double-precision matrices: the record, its constructors and its
// arithmetic.
//
// Real-time safe except Mnew_heap and Mcopy_heap: every other constructor
// takes its storage from the temporary or the permanent pool (no heap, no
// locks, no disk).
//
// Matrices are passed and returned by value; the storage is shared, so a
// result aliases the pool block it was built in and becomes invalid when
// that pool is reset. Operations never change their inputs unless they say
// so. An n x 0 matrix is the empty basis of n-dimensional space and every
// operation accepts it.
#pragma once

#include <cstdint>

struct MATRIX {
  int32_t rows = 0;
  int32_t cols = 0;
  double** el = nullptr;  // el[i][j], row i, column j; null when unset
};

// Constructors (temporary pool unless named otherwise).
MATRIX Mnew(int rows, int cols);  // elements undefined
MATRIX Mnew_perm(int rows, int cols);
// For data that must outlive both pools. Square storage of
// max(rows, cols) so that Mcopy_into may later store any shape that fits;
// never freed.
MATRIX Mnew_heap(int rows, int cols);
MATRIX Mzeros(int rows, int cols);
MATRIX Miden(int n);
MATRIX Me1(int rows, int cols);  // zeros with element (0, 0) = 1
MATRIX Mfill(int rows, int cols, double value);
MATRIX Mcopy(MATRIX A);
MATRIX Mcopy_heap(MATRIX A);
// Gives `into` A's shape and elements, in the storage `into` already has,
// which must be large enough for A.
void Mcopy_into(MATRIX A, MATRIX& into);
void Mclear(MATRIX A);

// Arithmetic.
MATRIX Mm(MATRIX A, MATRIX B);
MATRIX Madd(MATRIX A, MATRIX B);
MATRIX Msub(MATRIX A, MATRIX B);
MATRIX Mscale(MATRIX A, double x);
MATRIX Mt(MATRIX A);
MATRIX Mcat(MATRIX A, MATRIX B);   // [A B]
MATRIX Mvcat(MATRIX A, MATRIX B);  // A above B
double Mnorm(MATRIX A);            // Frobenius
// Relative difference: Mnorm(A - B) / Mnorm(A), or the plain difference when
// Mnorm(A) is below 1.
double Mcompare(MATRIX A, MATRIX B);
MATRIX Minv(MATRIX A);  // by LU; see matrix_decomp.h for singular matrices

// The projector B B-transpose of an orthonormal basis B (n x n; zeros for n x 0).
MATRIX Mprojector(MATRIX B);
