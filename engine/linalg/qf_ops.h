// The algebra of quadratic forms: products, quotients, sums, linear maps,
// embeddings and conditionals.
//
// Real-time safe: every intermediate matrix comes from the temporary pool;
// no heap, no locks, no disk. The caller resets the pool between
// self-contained computations.
#pragma once

#include "engine/linalg/qf.h"

// The normalised product of two laws over the same vector (combining
// evidence). Two exact constraints that disagree are met in the
// least-squares sense; with `report_conflict` a disagreement above 0.0001
// is logged as "trying to solve conflicting constraints (%f)".
QF QFproduct(QF A, QF B, bool report_conflict = false);

// A divided by B: removes B's contribution from A; the result keeps A's
// spaces.
QF QFquotient(QF A, QF B);

// The law of X + Y for independent X ~ A and Y ~ B.
QF QFsum(QF A, QF B);

// The law of y = L x for x ~ A (L n' x n): with L a selection of
// coordinates, the marginal.
QF QFtransform(QF A, MATRIX L);

// Embeds A into a larger vector through P (n' x n, one unit vector per
// column); coordinates P does not reach are unconstrained.
QF QFpromote(QF A, MATRIX P);

// The law of a child y = A_map x + e given its parent x, with e ~ E, as a
// form over (x, y) (parent first), x unconstrained. A_map is child x parent.
QF QFconditional(MATRIX A_map, QF E);

// Forgets coordinate 0 (time) of a one- or two-coordinate form: it becomes
// unconstrained and the other coordinate keeps its law.
QF QFmake_pos_unif(QF A);
