/*
 * Exercises the decomposition and solver routines: singular value decomposition on tall, wide,
 * empty and near-zero inputs, the null and range split and the span intersections built on it, LU
 * and least-squares solves, and inverses restricted to a subspace. Every matrix comes from the
 * temporary pool that PoolTest resets before each test. Bases are compared with same_span and
 * orthonormal rather than element by element, because a decomposition fixes a basis only up to
 * rotation within its span. Stopping paths are checked by the exact text that stop_message
 * captures.
 */
#include "engine/linalg/matrix_decomp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "engine/core/log.h"
#include "engine/linalg/matrix_solve.h"
#include "engine/linalg/matrix_spaces.h"
#include "tests/linalg/matrix_helpers.h"

namespace {

using Decompositions = PoolTest;

// Fills a rows by cols matrix with standard normal entries; the seed fixes the values, so each
// shape gets a repeatable matrix (the caller passes rows*100+cols, so 24x12 uses seed 2412).
MATRIX random_matrix(int rows, int cols, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> normal;
  MATRIX A = Mnew(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) A.el[i][j] = normal(gen);
  return A;
}

// Recomputes U W V^T, which reproduces the input when the decomposition is correct.
MATRIX rebuild(SVD svd) { return Mm(Mm(svd.U, svd.W), Mt(svd.V)); }

TEST_F(Decompositions, SvdRebuildsTallWideAndLargeMatrices) {
  struct Shape {
    int rows, cols;
  } shapes[] = {{5, 3}, {3, 5}, {4, 4}, {24, 12}, {40, 36}};  // the last beyond the fixed capacity
  // Each shape checks that U keeps the input's row and column counts, that V has orthonormal
  // columns, and that the rebuilt product matches A to 1e-10.
  for (const Shape& s : shapes) {
    MATRIX A = random_matrix(s.rows, s.cols, s.rows * 100 + s.cols);
    SVD svd = Msvd(A);
    // U is rows by cols even for a wide input such as 3x5.
    ASSERT_EQ(svd.U.rows, s.rows);
    ASSERT_EQ(svd.U.cols, s.cols);
    EXPECT_TRUE(orthonormal(svd.V)) << s.rows << "x" << s.cols;
    EXPECT_TRUE(near(rebuild(svd), A, 1e-10)) << s.rows << "x" << s.cols;
  }
}

TEST_F(Decompositions, SvdSpecialShapes) {
  // An empty 0x3 input still yields an exact 3x3 identity V and an all-zero 3x3 W.
  SVD wide_empty = Msvd(Mnew(0, 3));
  EXPECT_TRUE(near(wide_empty.V, Miden(3), 0));
  EXPECT_TRUE(near(wide_empty.W, Mzeros(3, 3), 0));
  // A 3x0 input keeps U at three rows while V has no rows at all.
  SVD tall_empty = Msvd(Mnew(3, 0));
  EXPECT_EQ(tall_empty.U.rows, 3);
  EXPECT_EQ(tall_empty.V.rows, 0);

  // Just below the zero-norm line: every direction null.
  SVD tiny = Msvd(Mscale(M({{0.6, 0}, {0, 0.8}}), 0.000999));
  EXPECT_TRUE(near(tiny.W, Mzeros(2, 2), 0));
  EXPECT_TRUE(near(tiny.V, Miden(2), 0));
  EXPECT_TRUE(near(tiny.U, Miden(2), 0));

  // The column (3, 4) has norm 5, so U is the column divided by 5, giving (0.6, 0.8), and W holds
  // 5.
  SVD column = Msvd(col({3, 4}));
  EXPECT_TRUE(near(column.U, col({0.6, 0.8}), 1e-15));
  EXPECT_DOUBLE_EQ(column.W.el[0][0], 5);
}

// A NaN entry keeps the decomposition from converging; the test expects the stop after eight
// tries, the matrix printed to the log, and the caller's A changed by the perturbations.
TEST_F(Decompositions, SvdGivesUpAfterEightPerturbedAttempts) {
  MATRIX A = M({{NAN, 1}, {2, 3}});
  log_capture_begin();
  // The expected text must match the stop message character for character.
  EXPECT_EQ(stop_message([&] { Msvd(A); }),
            "didn't converge in 8 tries at singular vaule decomp\n");
  EXPECT_NE(std::string(log_capture_text()).find("rows = 2 cols = 2"), std::string::npos)
      << "the matrix is printed";
  log_capture_end();
  // Attempts 1, 3, 5 and 7 nudged element (1, 1) of the caller's matrix.
  EXPECT_NEAR(A.el[1][1], 3 + 4e-6, 1e-12);
}

// Msvd zeroes singular values that are small relative to the largest one, while Msvd_abs zeroes
// those below a fixed cutoff.
TEST_F(Decompositions, SmallSingularValuesCountAsZero) {
  // Singular values 2 and 1e-5 (relative 5e-6) and 1e-3.
  MATRIX A = M({{2, 0, 0}, {0, 1e-5, 0}, {0, 0, 1e-3}});
  // Against the largest value 2, only 1e-5 is dropped; 1e-3 survives, so exactly one diagonal
  // entry is zero.
  SVD relative = Msvd(A);
  int zeros = 0;
  for (int k = 0; k < 3; ++k) zeros += relative.W.el[k][k] == 0;
  EXPECT_EQ(zeros, 1);

  // With an absolute cutoff of 0.01 both 1e-5 and 1e-3 fall below it, giving two zeros.
  SVD absolute = Msvd_abs(A, 0.01);
  zeros = 0;
  for (int k = 0; k < 3; ++k) zeros += absolute.W.el[k][k] == 0;
  EXPECT_EQ(zeros, 2);

  // No zero-norm rule for the absolute threshold.
  EXPECT_EQ(Msvd_abs(Mscale(Miden(2), 1e-4), 1e-5).W.el[0][0], 1e-4);
  // A column of norm 1e-4 with cutoff 1e-3 is zeroed, whereas 1e-4 times the identity with cutoff
  // 1e-5 keeps its value exactly despite its small norm.
  EXPECT_EQ(Msvd_abs(col({1e-4, 0}), 1e-3).W.el[0][0], 0);
}

// Mnull_range splits R^3 into orthonormal bases; its range spans the row direction (1, 1, 0),
// while Mrange(A) spans the column space (1, 2) in R^2.
TEST_F(Decompositions, NullAndRangeSplitTheSpace) {
  // A zero matrix is null everywhere: the null basis is the exact 3x3 identity and the range has
  // no columns.
  NULL_RANGE zero = Mnull_range(Mzeros(2, 3));
  EXPECT_TRUE(near(zero.null, Miden(3), 0));
  EXPECT_EQ(zero.range.cols, 0);

  MATRIX A = M({{1, 1, 0}, {2, 2, 0}});  // rank 1 in R^3
  NULL_RANGE s = Mnull_range(A);
  ASSERT_EQ(s.null.cols, 2);
  ASSERT_EQ(s.range.cols, 1);
  // A times each null vector vanishes, and null and range columns together form an orthonormal
  // basis of R^3.
  EXPECT_TRUE(near(Mm(A, s.null), Mzeros(2, 2), 1e-12));
  EXPECT_TRUE(orthonormal(Mcat(s.null, s.range)));
  EXPECT_TRUE(same_span(s.range, Mscale(col({1, 1, 0}), 1 / std::sqrt(2.0))));
  EXPECT_TRUE(same_span(Mrange(A), Mscale(col({1, 2}), 1 / std::sqrt(5.0))));
}

// Mintersect's complement is the orthogonal complement of the common span in the whole space,
// while Mint_comp's complement is the part of the first basis left outside the common span.
TEST_F(Decompositions, IntersectionsOfSpans) {
  MATRIX xy = M({{1, 0}, {0, 1}, {0, 0}});
  MATRIX yz = M({{0, 0}, {1, 0}, {0, 1}});
  MATRIX y = col({0, 1, 0});
  INTERSECTION planes = Mintersect(xy, yz);
  EXPECT_TRUE(same_span(planes.common, y));
  EXPECT_TRUE(same_span(planes.complement, M({{1, 0}, {0, 0}, {0, 1}})));
  // Intersecting with an empty basis leaves nothing in common and the whole space as complement.
  INTERSECTION with_empty = Mintersect(xy, Mnew(3, 0));
  EXPECT_EQ(with_empty.common.cols, 0);
  EXPECT_TRUE(near(with_empty.complement, Miden(3), 0));

  INTERSECTION within = Mint_comp(xy, yz);  // y shared, x left over
  EXPECT_TRUE(same_span(within.common, y));
  EXPECT_TRUE(same_span(within.complement, col({1, 0, 0})));
  EXPECT_EQ(Mint_comp(xy, M({{1, 0}, {0, 1}, {0, 0}})).complement.cols, 0);
  EXPECT_EQ(Mint_comp(xy, col({0, 0, 1})).common.cols, 0);
  // The sign of a basis vector does not matter: (0, -1, 0) and (0, 1, 0) share one direction.
  EXPECT_EQ(Mint_comp(col({0, -1, 0}), y).common.cols, 1) << "a line either way round";
  // An empty first basis still yields a common basis with three rows, keeping the ambient
  // dimension.
  EXPECT_EQ(Mint_comp(Mnew(3, 0), y).common.rows, 3);
  // Bases with different row counts stop with this message.
  EXPECT_EQ(stop_message([&] { Mint_comp(xy, Mnew(2, 0)); }), "matrices disagree in Mint_comp\n");
}

// P embeds two coordinates at positions 1 and 3 of four; the complement is the unit vectors of the
// remaining coordinates 0 and 2, in that order.
TEST_F(Decompositions, CoordinateComplementOfAnEmbedding) {
  MATRIX P = M({{0, 0}, {1, 0}, {0, 0}, {0, 1}});
  EXPECT_TRUE(near(Mcoord_complement(P), M({{1, 0}, {0, 0}, {0, 1}, {0, 0}}), 0));
}

TEST_F(Decompositions, LuSolvesAndTreatsZeroPivotsAsTiny) {
  MATRIX A = M({{1e-8, 1}, {1, 1}});  // needs pivoting
  // The residual A x against b is checked rather than x itself.
  MATRIX x = Mlu_solve(A, col({1, 2}));
  EXPECT_TRUE(near(Mm(A, x), col({1, 2}), 1e-12));

  // Singular but consistent: the zero pivot becomes 1e-20 and the free
  // unknown comes out 0 instead of stopping.
  EXPECT_TRUE(near(Mlu_solve(M({{1, 1}, {1, 1}}), col({2, 2})), col({2, 0}), 1e-12));

  // Both a matrix of 1e-4 times the identity and a right side (1e-4, 0) give an exactly zero
  // solution, compared with zero tolerance.
  EXPECT_TRUE(near(Mlu_solve(Mscale(Miden(2), 1e-4), col({1, 1})), Mzeros(2, 1), 0));
  EXPECT_TRUE(near(Mlu_solve(Miden(2), col({1e-4, 0})), Mzeros(2, 1), 0));

  // A row that is entirely zero stops the decomposition with its singular-matrix message, unlike
  // the zero pivot above; Minv reaches the same stop through the same routine.
  EXPECT_EQ(stop_message([&] {
              Mlu_solve(M({{1, 2}, {0, 0}}), col({1, 1}));
            }),
            "Numerical Recipes run-time error...\nSingular matrix in routine dludcmp\n"
            "...now exiting to system...\n");
  EXPECT_EQ(stop_message([&] {
              Minv(M({{0, 0}, {1, 2}}));
            }),
            "Numerical Recipes run-time error...\nSingular matrix in routine dludcmp\n"
            "...now exiting to system...\n");
}

// Msolve returns the least-squares fit for an overdetermined system and the minimum-norm solution
// when rank-deficient: x + y = 2 twice gives (1, 1).
TEST_F(Decompositions, LeastSquaresSolve) {
  // Fit y = a + b t through (0, 1), (1, 2), (2, 2): a = 7/6, b = 1/2.
  MATRIX design = M({{1, 0}, {1, 1}, {1, 2}});
  EXPECT_TRUE(near(Msolve(design, col({1, 2, 2})), col({7.0 / 6, 0.5}), 1e-12));
  // Rank-deficient: the minimum-norm solution.
  EXPECT_TRUE(near(Msolve(M({{1, 1}, {1, 1}}), col({2, 2})), col({1, 1}), 1e-12));
}

// Each solver stops on a matrix right side, a length mismatch or a zero dimension, with its own
// message.
TEST_F(Decompositions, SolverShapeErrors) {
  struct Case {
    std::function<void()> run;
    const char* message;
  } cases[] = {
      {[] { Msolve(Miden(2), Miden(2)); }, "b must be a vector in Msolve\n"},
      {[] { Msolve(Miden(2), col({1})); }, "dim mismatch in Msovle\n"},
      {[] { Msolve(Mnew(0, 2), Mnew(0, 1)); }, "cannot have 0 cols or rows in Msolve\n"},
      {[] { Mlu_solve(Miden(2), Miden(2)); }, "b must be a vector in Mlu_solve\n"},
      {[] { Mlu_solve(Miden(2), col({1})); }, "dim mismatch in Mlu_sovle\n"},
      {[] { Mlu_solve(Mnew(0, 0), Mnew(0, 1)); }, "cannot have 0 cols or rows in Mlu_solve\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(stop_message(c.run), c.message);
}

// Mrestricted_inv inverts Mx only on the span of the basis: on xy the block [[2, 1], [1, 3]] has
// determinant 5 and inverse [[0.6, -0.2], [-0.2, 0.4]], and everything outside is zero.
TEST_F(Decompositions, RestrictedInverseInvertsOnTheSubspaceOnly) {
  MATRIX Mx = M({{2, 1, 0}, {1, 3, 0}, {0, 0, 5}});
  MATRIX xy = M({{1, 0}, {0, 1}, {0, 0}});
  MATRIX R = Mrestricted_inv(Mx, xy);
  EXPECT_TRUE(near(R, M({{0.6, -0.2, 0}, {-0.2, 0.4, 0}, {0, 0, 0}}), 1e-12));
  // An empty basis gives the zero matrix, and the full identity basis gives exactly the ordinary
  // inverse.
  EXPECT_TRUE(near(Mrestricted_inv(Mx, Mnew(3, 0)), Mzeros(3, 3), 0));
  EXPECT_TRUE(near(Mrestricted_inv(Mx, Miden(3)), Minv(Mx), 0));
  // The restricted solve applies that inverse to b: (0.6 - 0.2, -0.2 + 0.4, 0) = (0.4, 0.2, 0).
  EXPECT_TRUE(near(Mrestricted_solve(Mx, col({1, 1, 1}), xy), col({0.4, 0.2, 0}), 1e-12));
  EXPECT_TRUE(near(Mrestricted_solve(Mx, col({1, 1, 1}), Mnew(3, 0)), Mzeros(3, 1), 0));
}

}  // namespace
