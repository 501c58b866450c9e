#include "engine/measure/statistics.h"

#include <gtest/gtest.h>

#include <cmath>

// Linear between the nearest ranks: the answers are those of the usual
// definition (R's type 7), worked by hand.
TEST(Statistics, PercentilesInterpolateBetweenTheNearestRanks) {
  struct Case {
    std::vector<double> values;
    double share, expected;
  };
  const Case cases[] = {
      {{7}, 0.5, 7},
      {{3, 1, 2}, 0.5, 2},          // order does not matter
      {{4, 1, 3, 2}, 0.5, 2.5},     // an even count: the middle pair's mean
      {{1, 2, 3, 4, 5}, 0.95, 4.8},  // rank 3.8
      {{10, 20}, 0.0, 10},
      {{10, 20}, 1.0, 20},
      {{0, 100}, 0.99, 99},
  };
  for (const Case& c : cases) EXPECT_NEAR(percentile(c.values, c.share), c.expected, 1e-12) << c.share;
  EXPECT_TRUE(std::isnan(percentile({}, 0.5)));
}

TEST(Statistics, ShareWithinCountsMissingErrorsAsOutside) {
  // Four notes, three measured: one beyond the tolerance, the fourth unheard.
  EXPECT_DOUBLE_EQ(share_within({0.01, 0.05, 0.2}, 4, 0.05), 50.0);
  EXPECT_DOUBLE_EQ(share_within({}, 0, 0.05), 0.0);
}
