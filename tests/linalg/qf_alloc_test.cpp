// The prediction engine recomputes its forms on the recording thread after
// every solo onset, so the form algebra must not touch the heap. This
// program counts every call into the C allocator while a computation runs.
#include <gtest/gtest.h>

#include "engine/linalg/qf_ops.h"
#include "tests/linalg/qf_helpers.h"
#include "tests/support/count_malloc.h"

namespace {

using NoHeap = PoolTest;

#if TEMBROOK_COUNT_ALLOCATIONS
// A 12-coordinate clique form: six (time, tempo) nodes with correlated
// finite parts, one exact and one unconstrained direction.
QF clique_form(double shift) {
  const int n = 12;
  MATRIX C = Mzeros(n, n), m = Mzeros(n, 1);
  for (int i = 0; i < n; ++i) {
    m.el[i][0] = shift + i;
    for (int j = 0; j < n; ++j) C.el[i][j] = (i == j ? 2.0 : 0.0) + 0.5 / (1 + std::abs(i - j));
  }
  QF A = QFproduct(QFmv(m, C), QFfix_coord(n, 0, shift));
  double v[n];
  for (int i = 0; i < n; ++i) v[i] = i == 0 ? 0 : i == 5 ? INFINITY : 1.0;
  return QFsum(A, QFindep(n, Mzeros(n, 1), v));
}
#endif

TEST_F(NoHeap, FormAlgebraOfTwelveCoordinatesAllocatesNothing) {
#if !TEMBROOK_COUNT_ALLOCATIONS
  GTEST_SKIP() << "the sanitizer owns the allocator";
#else
  MATRIX L = Mzeros(4, 12);
  for (int i = 0; i < 4; ++i) L.el[i][i + 6] = 1;
  auto run = [&] {
    reset_matrix_buff();
    QF A = clique_form(0), B = clique_form(0.5);
    QF product = QFproduct(A, B, true);
    QF marginal = QFtransform(product, L);
    QF quotient = QFquotient(product, B);
    QF forgotten = QFmake_pos_unif(QFtransform(marginal, M({{1, 0, 0, 0}, {0, 1, 0, 0}})));
    QF step = QFproduct(QFconditional(M({{1, 0.5}, {0, 1}}), QFpair(0.01, 0.01)),
                        QFpromote(QFpair_unif_time(0.5, 0.1), M({{1, 0}, {0, 1}, {0, 0}, {0, 0}})));
    QFcheck(product);
    QFcheck(quotient);
    QFcheck(step);
    return forgotten;
  };
  checked(run());  // first use may create the pools
  heap_watch::allocations = 0;
  heap_watch::counting = true;
  run();
  heap_watch::counting = false;
  EXPECT_EQ(heap_watch::allocations.load(), 0);
#endif
}

}  // namespace
