/*
 * Solves linear systems by SVD (Msolve) or by LU (Mlu_solve, Minv). It also builds inverses and
 * solutions restricted to the span of a basis B: project onto B, solve the small k x k system,
 * then map the result back with B. Shape errors stop the program, and empty systems are logged
 * with both operands first.
 */
#include "engine/linalg/matrix_solve.h"

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/linalg/matrix_decomp.h"
#include "engine/linalg/matrix_io.h"

namespace {

constexpr double ZERO_NORM = 0.001;

// Logs the message and both operands, then stops without logging the message a second time.
[[noreturn]] void stop_for_empty_system(const char* message, MATRIX M, MATRIX b) {
  log_line("%s", message);
  log_line("m = \n");
  Mprint(M);
  log_line("b = \n");
  Mprint(b);
  stop_after_log(message);
}

}  // namespace

MATRIX Minv(MATRIX A) {
  if (A.rows != A.cols) {
    log_line("matrix not invertible\n");
    Mprint(A);
    stop_after_log("matrix not invertible\n");
  }
  return lu_solve(A, Miden(A.rows));
}

MATRIX Msolve(MATRIX M, MATRIX b) {
  if (b.cols != 1) stop_program("b must be a vector in Msolve\n");
  if (M.rows != b.rows) stop_program("dim mismatch in Msovle\n");
  if (M.rows == 0 || M.cols == 0) stop_for_empty_system("cannot have 0 cols or rows in Msolve\n", M, b);
  SVD svd = Msvd(M);
  // x = V W+ U-transpose b, one singular direction at a time.
  MATRIX x = Mzeros(M.cols, 1);
  for (int k = 0; k < M.cols; ++k) {
    double w = svd.W.el[k][k];
    // An exactly zero singular value adds nothing to x, so Msolve never divides by zero and
    // returns the minimum-norm least-squares solution.
    if (w == 0) continue;
    double along = 0;
    for (int i = 0; i < M.rows; ++i) along += svd.U.el[i][k] * b.el[i][0];
    along /= w;
    for (int i = 0; i < M.cols; ++i) x.el[i][0] += svd.V.el[i][k] * along;
  }
  return x;
}

MATRIX Mlu_solve(MATRIX M, MATRIX b) {
  if (b.cols != 1) stop_program("b must be a vector in Mlu_solve\n");
  if (M.rows != b.rows || M.rows != M.cols) stop_program("dim mismatch in Mlu_sovle\n");
  if (M.rows == 0 || M.cols == 0)
    stop_for_empty_system("cannot have 0 cols or rows in Mlu_solve\n", M, b);
  // When either norm is below ZERO_NORM, this returns x = 0 instead of factoring a near-zero
  // system.
  if (Mnorm(M) < ZERO_NORM || Mnorm(b) < ZERO_NORM) return Mzeros(M.cols, 1);
  return lu_solve(M, b);
}

MATRIX Mrestricted_inv(MATRIX M, MATRIX B) {
  int n = M.rows;
  // An empty basis gives the zero map and a full basis gives the plain inverse. Between those
  // cases, the k x k matrix Bt M B is inverted.
  if (B.cols == 0) return Mzeros(n, n);
  if (B.cols == n) return Minv(M);
  MATRIX Bt = Mt(B);
  return Mm(Mm(B, Minv(Mm(Mm(Bt, M), B))), Bt);
}

MATRIX Mrestricted_solve(MATRIX M, MATRIX b, MATRIX B) {
  int n = M.rows;
  if (B.cols == 0) return Mzeros(n, 1);
  if (B.cols == n) return Mlu_solve(M, b);
  MATRIX Bt = Mt(B);
  return Mm(B, Mlu_solve(Mm(Mm(Bt, M), B), Mm(Bt, b)));
}
