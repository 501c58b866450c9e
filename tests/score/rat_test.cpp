/*
 * Checks RAT arithmetic: results come in lowest terms with a positive denominator, and comparison
 * goes by sign alone. Products are formed wide, so 32-bit overflow in the intermediate steps does
 * no harm, and the code stops when the reduced result still does not fit.
 */
#include <gtest/gtest.h>

#include "engine/core/stop.h"
#include "engine/score/rat.h"
#include "tests/support/test_support.h"

namespace {

void expect_rat(RAT r, int num, int den) {
  EXPECT_EQ(r.num, num);
  EXPECT_EQ(r.den, den);
}

}  // namespace

TEST(Rat, ArithmeticGivesLowestTermsWithPositiveDenominator) {
  expect_rat(rat_add({1, 2}, {1, 2}), 1, 1);
  expect_rat(rat_sub({1, 4}, {1, 2}), -1, 4);
  expect_rat(rat_mul({3, 4}, {2, 3}), 1, 2);
  // 3/8 divided by -3/4 is -12/24, and the sign moves to the numerator.
  expect_rat(rat_div({3, 8}, {-3, 4}), -1, 2);
  expect_rat(rat_sub({0, 1}, {0, 7}), 0, 1);
}

TEST(Rat, ComparisonSignOnly) {
  EXPECT_EQ(rat_cmp({3, 4}, {6, 8}), 0);
  EXPECT_LT(rat_cmp({-1, 4}, {0, 1}), 0);
  EXPECT_GT(rat_cmp({5, 16}, {3, 10}), 0);
  // Products that overflow 32 bits must not flip the sign.
  EXPECT_GT(rat_cmp({2000000000, 3}, {1999999999, 3}), 0);
}

TEST(Rat, ProductsAreFormedWideAndReduced) {
  // 60000 * 60000 overflows 32 bits before reduction; the result does not.
  expect_rat(rat_mul({60000, 60001}, {60001, 60000}), 1, 1);
  expect_rat(rat_add({1, 65536}, {1, 65536}), 1, 32768);
}

TEST(Rat, ResultTooLargeForThirtyTwoBitsStops) {
  EXPECT_EQ(stop_message([] { rat_mul({2000000000, 1}, {3, 1}); }),
            "score position 6000000000/1 does not fit in 32 bits");
  // 65537 * 65539 = 4295229443 shares no factor with 131076, so the denominator stays above 32
  // bits.
  EXPECT_EQ(stop_message([] { rat_add({1, 65537}, {1, 65539}); }),
            "score position 131076/4295229443 does not fit in 32 bits");
}

TEST(Rat, ZeroDenominatorFloatIsReportedNotACrash) {
  EXPECT_EQ(rat_to_float({3, 0}), 0.0f);
  EXPECT_FLOAT_EQ(rat_to_float({3, 8}), 0.375f);
}
