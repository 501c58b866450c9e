/*
 * Tests the algebra on quadratic forms, whose directions split into exact (null), unconstrained
 * (inf) and finite ones: products, quotients, sums, linear transforms, promotion to more
 * coordinates, and conditionals of a linear Gaussian child. Expected values are worked out
 * separately with plain matrix routines and compared through is_gaussian, which also checks the
 * precision against the covariance. Every inspected result passes through checked, so QFcheck's
 * invariants hold for each form.
 */
#include "engine/linalg/qf_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/linalg/matrix_solve.h"
#include "tests/linalg/qf_helpers.h"

namespace {

using FormAlgebra = PoolTest;

// Two correlated (time, tempo) laws.
MATRIX mean_a() { return col({1.0, 0.5}); }
// Both covariances are positive definite (determinants 0.0003 and 0.0014), so each form has only
// finite directions.
MATRIX cov_a() { return M({{0.04, 0.01}, {0.01, 0.01}}); }
MATRIX mean_b() { return col({1.2, 0.6}); }
MATRIX cov_b() { return M({{0.09, -0.02}, {-0.02, 0.02}}); }

// The expected product has precision Sa + Sb and mean cov (Sa ma + Sb mb), and both argument
// orders must agree.
TEST_F(FormAlgebra, ProductOfGaussiansAddsPrecisionsAndWeightsMeans) {
  QF A = QFmv(mean_a(), cov_a()), B = QFmv(mean_b(), cov_b());
  MATRIX Sa = Minv(cov_a()), Sb = Minv(cov_b());
  MATRIX cov = Minv(Madd(Sa, Sb));
  MATRIX mean = Mm(cov, Madd(Mm(Sa, mean_a()), Mm(Sb, mean_b())));
  EXPECT_TRUE(is_gaussian(checked(QFproduct(A, B)), mean, cov, 1e-10));
  EXPECT_TRUE(is_gaussian(checked(QFproduct(B, A)), mean, cov, 1e-10));
  // Dividing the evidence out again gives the first law back.
  EXPECT_TRUE(is_gaussian(checked(QFquotient(QFproduct(A, B), B)), mean_a(), cov_a(), 1e-10));
}

// A sum of independent laws adds means and covariances.
TEST_F(FormAlgebra, SumOfGaussiansAddsMeansAndCovariances) {
  QF sum = checked(QFsum(QFmv(mean_a(), cov_a()), QFmv(mean_b(), cov_b())));
  EXPECT_TRUE(is_gaussian(sum, Madd(mean_a(), mean_b()), Madd(cov_a(), cov_b()), 1e-12));
  // A point mass adds a constant.
  QF shifted = checked(QFsum(QFmv(mean_a(), cov_a()), QFpoint(col({2, 0}))));
  // A point mass at (2, 0) moves the mean from (1, 0.5) to (3, 0.5) and leaves the covariance
  // alone.
  EXPECT_TRUE(is_gaussian(shifted, col({3, 0.5}), cov_a(), 1e-12));
}

// QFunif has no finite or exact direction, so multiplying by it reproduces the other form exactly,
// on either side and for a point mass too.
TEST_F(FormAlgebra, FlatLawChangesNothing) {
  QF A = QFmv(mean_a(), cov_a());
  EXPECT_TRUE(is_gaussian(checked(QFproduct(QFunif(2), A)), mean_a(), cov_a(), 0));
  EXPECT_TRUE(is_gaussian(checked(QFproduct(A, QFunif(2))), mean_a(), cov_a(), 0));
  QF point = QFpoint(col({1, 2}));
  EXPECT_TRUE(near(checked(QFproduct(QFunif(2), point)).m, col({1, 2}), 0));
}

// Once one factor is exact in every direction, the product has two null columns, the point as mean
// and zero covariance, whatever the other factor.
TEST_F(FormAlgebra, PointMassWinsAnyProduct) {
  QF point = QFpoint(col({0.9, 0.45}));
  QF others[] = {QFmv(mean_a(), cov_a()), QFpair_unif_time(0.5, 0.1), QFfix_coord(2, 0, 0.9)};
  for (const QF& other : others) {
    QF product = checked(QFproduct(other, point));
    EXPECT_EQ(product.null.cols, 2);
    EXPECT_TRUE(near(product.m, col({0.9, 0.45}), 1e-12));
    EXPECT_TRUE(near(product.cov, Mzeros(2, 2), 1e-12));
  }
}

TEST_F(FormAlgebra, ObservingOneCoordinateConditionsTheOther) {
  // An observed onset time t: tempo | time = t is normal with mean
  // mu1 + c01 / c00 (t - mu0) and variance c11 - c01^2 / c00.
  double t = 1.1;
  // With t = 1.1 the tempo mean is 0.5 + (0.01 / 0.04)(1.1 - 1.0) = 0.525 and its variance 0.01 -
  // 0.0001 / 0.04 = 0.0075.
  QF posterior = checked(QFproduct(QFmv(mean_a(), cov_a()), QFfix_coord(2, 0, t)));
  // The observed time becomes the only exact direction and nothing stays unconstrained.
  EXPECT_TRUE(same_span(posterior.null, col({1, 0})));
  EXPECT_EQ(posterior.inf.cols, 0);
  EXPECT_TRUE(near(posterior.m, col({t, 0.5 + 0.25 * (t - 1.0)}), 1e-12));
  EXPECT_NEAR(posterior.cov.el[1][1], 0.01 - 0.0001 / 0.04, 1e-12);
}

// Point masses at (0, 0) and (2, 0) cannot both hold; the product lands on their midpoint (1, 0),
// and passing true only adds a log line with the conflict size 2.
TEST_F(FormAlgebra, ConflictingPointMassesMeetAtTheLeastSquaresPoint) {
  QF A = QFpoint(col({0, 0})), B = QFpoint(col({2, 0}));
  log_capture_begin();
  QF quiet = checked(QFproduct(A, B));
  EXPECT_STREQ(log_capture_text(), "");
  QF reported = checked(QFproduct(A, B, true));
  EXPECT_STREQ(log_capture_text(), "trying to solve conflicting constraints (2.000000)\n");
  log_capture_end();
  EXPECT_TRUE(near(quiet.m, col({1, 0}), 1e-12));
  EXPECT_TRUE(near(reported.m, col({1, 0}), 1e-12));

  // Agreeing constraints are not a conflict; partial ones combine.
  log_capture_begin();
  // Fixing time to 3 and tempo to 4 separately gives an exact point (3, 4) with two null columns;
  // a point that agrees with a partial constraint is not reported.
  QF both = checked(QFproduct(QFfix_coord(2, 0, 3), QFfix_coord(2, 1, 4), true));
  QF same = checked(QFproduct(QFpoint(col({3, 4})), QFfix_coord(2, 1, 4), true));
  EXPECT_STREQ(log_capture_text(), "");
  log_capture_end();
  EXPECT_TRUE(near(both.m, col({3, 4}), 1e-12));
  EXPECT_EQ(both.null.cols, 2);
  EXPECT_TRUE(near(same.m, col({3, 4}), 1e-12));
}

// Transforming by a selection matrix picks the matching entries of the mean and block of the
// covariance.
TEST_F(FormAlgebra, MarginalsAreCovarianceBlocks) {
  MATRIX C = M({{4, 1, 0.5}, {1, 2, 0.3}, {0.5, 0.3, 1}});
  QF A = QFmv(col({1, 2, 3}), C);
  QF marginal = checked(QFtransform(A, M({{1, 0, 0}, {0, 0, 1}})));
  EXPECT_TRUE(is_gaussian(marginal, col({1, 3}), M({{4, 0.5}, {0.5, 1}}), 1e-12));
  // A general linear map: the difference of the first two coordinates.
  QF difference = checked(QFtransform(A, M({{1, -1, 0}})));
  // The difference x0 - x1 has mean 1 - 2 = -1 and variance 4 + 2 - 2 times 1 = 4.
  EXPECT_TRUE(is_gaussian(difference, col({-1}), M({{4 + 2 - 2}}), 1e-12));

  // Time exact, tempo unconstrained: the time alone is a point mass.
  QF time_known = checked(QFproduct(QFfix_coord(2, 0, 5), QFunif(2)));
  QF time = checked(QFtransform(time_known, M({{1, 0}})));
  EXPECT_EQ(time.null.cols, 1);
  EXPECT_TRUE(near(time.m, col({5}), 1e-12));
  QF tempo = checked(QFtransform(time_known, M({{0, 1}})));
  EXPECT_EQ(tempo.inf.cols, 1);
  EXPECT_TRUE(near(tempo.m, col({0}), 1e-12));
}

TEST_F(FormAlgebra, ConditionalTimesParentIsTheJointOfALinearGaussianPair) {
  // Parent x = (time, tempo); child y = A x + e: the next onset is the
  // time plus the tempo times the note length, tempo carried over.
  MATRIX A_map = M({{1, 0.75}, {0, 1}});
  MATRIX noise_mean = col({0.01, 0});
  MATRIX noise_cov = M({{0.0025, 0}, {0, 0.0004}});
  // QFconditional builds a form over (parent, child) from the map and noise; alone it leaves the
  // parent's two coordinates unconstrained.
  QF conditional = checked(QFconditional(A_map, QFmv(noise_mean, noise_cov)));
  EXPECT_EQ(conditional.inf.cols, 2) << "the conditional alone says nothing about the parent";

  MATRIX first_two = M({{1, 0}, {0, 1}, {0, 0}, {0, 0}});
  // The parent is promoted to the first two of four coordinates so it can be multiplied with the
  // conditional.
  QF parent = QFpromote(QFmv(mean_a(), cov_a()), first_two);
  QF joint = checked(QFproduct(conditional, parent));

  // Expected joint: cross covariance cov_a A^T, child covariance A cov_a A^T plus the noise, and
  // child mean A mean_a plus the noise mean.
  MATRIX cross = Mm(cov_a(), Mt(A_map));
  MATRIX child_cov = Madd(Mm(Mm(A_map, cov_a()), Mt(A_map)), noise_cov);
  MATRIX expected_cov = Mvcat(Mcat(cov_a(), cross), Mcat(Mt(cross), child_cov));
  MATRIX expected_mean = Mvcat(mean_a(), Madd(Mm(A_map, mean_a()), noise_mean));
  EXPECT_TRUE(is_gaussian(joint, expected_mean, expected_cov, 1e-10));

  // The prediction of the child alone.
  QF child = checked(QFtransform(joint, M({{0, 0, 1, 0}, {0, 0, 0, 1}})));
  EXPECT_TRUE(is_gaussian(child, Madd(Mm(A_map, mean_a()), noise_mean), child_cov, 1e-10));
}

TEST_F(FormAlgebra, ConditionalWithAnExactlyKnownTempo) {
  // Tempo carried over without noise: the child's tempo equals the parent's.
  MATRIX A_map = M({{1, 0.5}, {0, 1}});
  // Zero tempo noise makes the tempo relation exact, which shows up as one null column in the
  // conditional.
  QF noise = QFpair(0.01, 0);
  QF conditional = checked(QFconditional(A_map, noise));
  EXPECT_EQ(conditional.null.cols, 1);
  QF joint = checked(QFproduct(
      conditional, QFpromote(QFmv(mean_a(), cov_a()), M({{1, 0}, {0, 1}, {0, 0}, {0, 0}}))));
  QF child = checked(QFtransform(joint, M({{0, 0, 1, 0}, {0, 0, 0, 1}})));
  MATRIX child_cov = Madd(Mm(Mm(A_map, cov_a()), Mt(A_map)), M({{0.01, 0}, {0, 0}}));
  EXPECT_TRUE(near(child.m, Mm(A_map, mean_a()), 1e-10));
  EXPECT_TRUE(near(child.cov, child_cov, 1e-10));
  // Parent tempo minus child tempo is exactly zero: one null direction with mean 0.
  QF tempo_gap = checked(QFtransform(joint, M({{0, 1, 0, -1}})));
  EXPECT_EQ(tempo_gap.null.cols, 1);
  EXPECT_NEAR(tempo_gap.m.el[0][0], 0, 1e-12);
}

TEST_F(FormAlgebra, MakePosUnifForgetsTimeAndKeepsTempo) {
  QF A = QFmv(mean_a(), cov_a());
  // QFmake_pos_unif turns the time coordinate unconstrained with its mean reset to 0, and keeps
  // the tempo mean and variance.
  QF tempo_only = checked(QFmake_pos_unif(A));
  EXPECT_TRUE(same_span(tempo_only.inf, col({1, 0})));
  EXPECT_TRUE(same_span(tempo_only.fin, col({0, 1})));
  EXPECT_EQ(tempo_only.cov.el[1][1], cov_a().el[1][1]);
  EXPECT_NEAR(tempo_only.m.el[0][0], 0, 1e-15);
  EXPECT_NEAR(tempo_only.m.el[1][0], 0.5, 1e-15);

  // A one-coordinate form becomes wholly unconstrained.
  QF one = checked(QFmake_pos_unif(QFiso(col({3}), 1)));
  EXPECT_EQ(one.inf.cols, 1);
  // A form already unconstrained in all three directions stops.
  EXPECT_EQ(stop_message([] { QFmake_pos_unif(QFunif(3)); }), "maybe problem in QFmake_pos_unif\n");
}

TEST_F(FormAlgebra, PromotionLeavesNewCoordinatesUnconstrained) {
  // (time, tempo) placed at coordinates 1 and 3 of four.
  MATRIX P = M({{0, 0}, {1, 0}, {0, 0}, {0, 1}});
  // Promotion by P leaves coordinates 0 and 2 unconstrained, and transforming back by P^T recovers
  // the original law.
  QF promoted = checked(QFpromote(QFmv(mean_a(), cov_a()), P));
  EXPECT_TRUE(same_span(promoted.inf, M({{1, 0}, {0, 0}, {0, 1}, {0, 0}})));
  QF back = checked(QFtransform(promoted, Mt(P)));
  EXPECT_TRUE(is_gaussian(back, mean_a(), cov_a(), 1e-12));
  // P has four rows and two columns, so promoting a three-coordinate form stops.
  EXPECT_EQ(stop_message([&] { QFpromote(QFunif(3), P); }), "dimension mismatch in QFpromote\n");
}

TEST_F(FormAlgebra, SumWithUnconstrainedTimeLeavesTimeUnconstrained) {
  // Adding a law with unconstrained time leaves time unconstrained, while the tempo variances 0.01
  // and 0.02 and means 0.5 and 0.6 add.
  QF sum = checked(QFsum(QFpair_unif_time(0.5, 0.1), QFmv(mean_b(), cov_b())));
  EXPECT_TRUE(same_span(sum.inf, col({1, 0})));
  EXPECT_NEAR(sum.cov.el[1][1], 0.01 + 0.02, 1e-12);
  EXPECT_NEAR(sum.m.el[1][0], 0.5 + 0.6, 1e-12);
}

}  // namespace
