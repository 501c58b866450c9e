#include <gtest/gtest.h>

#include "engine/core/stop.h"
#include "engine/score/score_model.h"
#include "tests/support/test_support.h"

TEST(Events, FloatMustAgreeWithTheRationalWithinAThousandth) {
  score_reset();
  new_add_event(2, 0x90, 60, 0.2505f, 80, 1, 4);  // off by 0.0005: accepted
  EXPECT_EQ(score.num_events, 1);
  EXPECT_EQ(score.event[0].wholerat.den, 4);
  EXPECT_EQ(score.event[0].note, -1);
  EXPECT_EQ(stop_message([] { new_add_sevent(2, 0x90, 60, 0.2525f, 80, 1, 4, 0); }),
            "rat and float don't agree in new_add_sevent");
}

TEST(Events, FullListsStopWithTheirMessages) {
  score_reset();
  for (int i = 0; i < MAX_EVENTS - 1; ++i) new_add_event(2, 0x90, 60, 0, 80, 0, 1);
  EXPECT_EQ(stop_message([] { new_add_event(2, 0x90, 60, 0, 80, 0, 1); }), "out of room in event list");
  for (int i = 0; i < MAX_EVENTS - 1; ++i) new_add_sevent(2, 0x90, 60, 0, 80, 0, 1, 0);
  EXPECT_EQ(stop_message([] { new_add_sevent(2, 0x90, 60, 0, 80, 0, 1, 0); }), "out of room in sevent list");
}

TEST(Events, MarkListsHoldTwoHundred) {
  score_reset();
  for (int i = 0; i < MAX_MARKS; ++i) add_float_list(i, 4, i / 4.0f, "cue", &score.marks);
  EXPECT_STREQ(score.marks.mark[199].name, "cue");
  EXPECT_EQ(stop_message([] { add_float_list(0, 1, 0, "wait", &score.marks); }), "out of room in add_float_list");
}
