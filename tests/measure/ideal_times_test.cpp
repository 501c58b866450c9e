#include "engine/measure/ideal_times.h"

#include <gtest/gtest.h>

#include <cmath>

// The map between two soloists' onsets carries the orchestra's times: linear
// between notes, along the end segments beyond them.
TEST(IdealTimes, TheOnsetMapIsLinearBetweenNotesAndAlongItsEnds) {
  // The take is twice as slow as the original from 1 s, and a second late.
  const TRUE_ONSETS original = {{"a", 1.0}, {"b", 2.0}, {"c", 3.0}};
  const TRUE_ONSETS take = {{"a", 2.0}, {"b", 4.0}, {"c", 5.0}, {"only_in_take", 9.0}};
  const auto map = onset_map(original, take);
  ASSERT_EQ(map.size(), 3u);
  struct Case {
    double secs, expected;
  };
  const Case cases[] = {
      {1.0, 2.0}, {1.5, 3.0}, {2.0, 4.0}, {2.5, 4.5},  // on and between the notes
      {0.5, 1.0},                                     // before the first: the first segment's slope
      {4.0, 6.0},                                     // after the last: the last segment's
  };
  for (const Case& c : cases) EXPECT_NEAR(map_time(map, c.secs), c.expected, 1e-12) << c.secs;
}

TEST(IdealTimes, AMapWithTooFewOrCrossedPointsStaysUsable) {
  // Two notes swapped in one truth would fold the map back: that pair goes.
  const auto crossed = onset_map({{"a", 1.0}, {"b", 2.0}, {"c", 3.0}}, {{"a", 1.0}, {"b", 3.5}, {"c", 3.0}});
  ASSERT_EQ(crossed.size(), 2u);
  EXPECT_NEAR(map_time(crossed, 1.5), 2.25, 1e-12);
  // One shared note: a shift. None: nothing to say.
  EXPECT_NEAR(map_time(onset_map({{"a", 1.0}}, {{"a", 1.25}}), 3.0), 3.25, 1e-12);
  EXPECT_TRUE(std::isnan(map_time(onset_map({{"a", 1.0}}, {{"b", 1.0}}), 1.0)));
}
