// Products and marginals of quadratic forms are the inner loop of every
// prediction: each message of the junction tree takes a transform onto the
// separator and a product into the next clique. Cliques hold up to six
// (time, tempo) nodes, so 12 coordinates is the largest form; 2 is the
// common one. Forms sit in the permanent pool, as the tree's do, and the
// temporary pool is reset before each operation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "engine/linalg/matrix_pools.h"
#include "engine/linalg/qf_ops.h"

namespace {

// Correlated finite law over n coordinates.
QF gaussian(int n, double shift) {
  MATRIX C = Mzeros(n, n), m = Mzeros(n, 1);
  for (int i = 0; i < n; ++i) {
    m.el[i][0] = shift + 0.5 * i;
    for (int j = 0; j < n; ++j) C.el[i][j] = (i == j ? 0.04 : 0.0) + 0.01 / (1 + std::abs(i - j));
  }
  return QFmv(m, C);
}

// A clique as it is mid-performance: the first time observed exactly, one
// tempo unconstrained, the rest correlated and finite.
QF clique_form(int n, double shift) {
  QF observed = QFproduct(gaussian(n, shift), QFfix_coord(n, 0, shift));
  double v[32];
  for (int i = 0; i < n; ++i) v[i] = i == 0 ? 0 : i == 3 ? INFINITY : 0.001;
  return QFsum(observed, QFindep(n, Mzeros(n, 1), v));
}

struct Forms {
  QF a, b;
  MATRIX selection;  // onto a separator: a node's (time, tempo), or a time
};

// Two 2-coordinate Gaussians (prediction and evidence for one note), or
// two 12-coordinate clique forms.
Forms make_forms(int n) {
  reset_perm_matrix_buff();
  reset_matrix_buff();
  Forms f;
  f.a = QFcopy_perm(n == 2 ? gaussian(2, 0.0) : clique_form(n, 0.0));
  f.b = QFcopy_perm(n == 2 ? gaussian(2, 0.1) : clique_form(n, 0.1));
  int rows = n == 2 ? 1 : 2;
  f.selection = Mnew_perm(rows, n);
  Mclear(f.selection);
  for (int i = 0; i < rows; ++i) f.selection.el[i][n == 2 ? 0 : 6 + i] = 1;
  return f;
}

void BM_QFproduct(benchmark::State& state) {
  Forms f = make_forms(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    reset_matrix_buff();
    benchmark::DoNotOptimize(QFproduct(f.a, f.b));
  }
}
BENCHMARK(BM_QFproduct)->Arg(2)->Arg(12)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_QFtransform(benchmark::State& state) {
  Forms f = make_forms(static_cast<int>(state.range(0)));
  QF product = QFcopy_perm(QFproduct(f.a, f.b));
  for (auto _ : state) {
    reset_matrix_buff();
    benchmark::DoNotOptimize(QFtransform(product, f.selection));
  }
}
BENCHMARK(BM_QFtransform)->Arg(2)->Arg(12)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
