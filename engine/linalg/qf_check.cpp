/*
 * Checks a form's invariants in a fixed order and stops at the first failure. The stacked bases
 * must have n columns with B B-transpose close to the identity, and the mean must be off inf. S
 * and cov must both be set, and S must have no negative diagonal and no weight on null or inf. S
 * times cov must give the projector onto fin, and then each of S and cov must match the restricted
 * inverse of the other within its own tolerance.
 */
#include "engine/linalg/qf.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/linalg/matrix_io.h"
#include "engine/linalg/matrix_solve.h"
#include "engine/linalg/qf_io.h"

namespace {

constexpr double BASIS_TOLERANCE = 0.01;
constexpr double ZERO_TOLERANCE = 0.001;
constexpr double NEGATIVE_DIAGONAL = -1e-6;
constexpr double RANGE_TOLERANCE = 0.01;
constexpr double S_FROM_COV_TOLERANCE = 0.001;
constexpr double COV_FROM_S_TOLERANCE = 0.005;

double norm_of_sandwich(MATRIX P, MATRIX X) { return Mnorm(Mm(Mm(P, X), P)); }

}  // namespace

void QFcheck(QF A) {
  int n = QFdim(A);
  MATRIX bases = Mcat(Mcat(A.inf, A.null), A.fin);
  // The column count catches a missing or extra direction before the orthonormality test.
  if (bases.cols != n || Mnorm(Msub(Miden(n), Mm(bases, Mt(bases)))) > BASIS_TOLERANCE)
    stop_program("spaces not orthogonal decomp\n");

  MATRIX P_inf = Mprojector(A.inf);
  double off_inf = Mnorm(Mm(P_inf, A.m));
  if (off_inf > ZERO_TOLERANCE) {
    char message[128];
    std::snprintf(message, sizeof message,
                  "quad form has mean with non-zero (%f) projection onto inf space (exit)\n", off_inf);
    log_line("%s", message);
    QFprint(A);
    // The message is logged before the form is printed, so stopping here does not log it a second
    // time.
    stop_after_log(message);
  }

  if (A.cov.rows == 0) stop_program("qf.cov is not set\n");
  if (A.S.rows == 0) stop_program("qf.S is not set\n");

  for (int i = 0; i < n; ++i)
    if (A.S.el[i][i] < NEGATIVE_DIAGONAL)
      stop_program("matrix not non-negative definite (%.20f)\n", A.S.el[i][i]);

  double on_null = norm_of_sandwich(Mprojector(A.null), A.S);
  if (on_null > ZERO_TOLERANCE)
    stop_program("nonzero projection of S onto null space (error = %f)\n", on_null);
  if (norm_of_sandwich(P_inf, A.S) > ZERO_TOLERANCE)
    stop_program("nonzero projection of S onto inf space\n");

  double off_range = Mnorm(Msub(Mm(A.S, A.cov), Mprojector(A.fin)));
  if (off_range > RANGE_TOLERANCE) stop_program("qf.S does not have range qf.fin (%f)\n", off_range);

  // The cov-from-S comparison runs only after the S-from-cov one passes, so the logged error
  // belongs to the first comparison that failed.
  double error = Mcompare(A.S, Mrestricted_inv(A.cov, A.fin));
  if (error <= S_FROM_COV_TOLERANCE) {
    error = Mcompare(A.cov, Mrestricted_inv(A.S, A.fin));
    if (error <= COV_FROM_S_TOLERANCE) return;
  }
  log_line("problem in QFcheck error = %f\n", error);
  stop_program("inconsistent S and cov\n");
}
