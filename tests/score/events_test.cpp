#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/core/stop.h"
#include "engine/score/score_model.h"
#include "engine/score/writable_score.h"
#include "tests/support/test_support.h"

TEST(Events, FloatMustAgreeWithTheRationalWithinAThousandth) {
  score_reset();
  add_event(2, 0x90, 60, 0.2505f, 80, 1, 4);  // off by 0.0005: accepted
  EXPECT_EQ(score.num_events, 1);
  EXPECT_EQ(score.event[0].wholerat.den, 4);
  EXPECT_EQ(score.event[0].note, -1);
  EXPECT_EQ(stop_message([] { add_sevent(2, 0x90, 60, 0.2525f, 80, 1, 4, 0); }),
            "rat and float don't agree in add_sevent");
}

TEST(Events, FullListsStopWithTheirMessages) {
  score_reset();
  for (int i = 0; i < MAX_EVENTS - 1; ++i) add_event(2, 0x90, 60, 0, 80, 0, 1);
  EXPECT_EQ(stop_message([] { add_event(2, 0x90, 60, 0, 80, 0, 1); }), "out of room in event list");
  for (int i = 0; i < MAX_EVENTS - 1; ++i) add_sevent(2, 0x90, 60, 0, 80, 0, 1, 0);
  EXPECT_EQ(stop_message([] { add_sevent(2, 0x90, 60, 0, 80, 0, 1, 0); }), "out of room in sevent list");
}

TEST(Events, MarkListsHoldTwoHundred) {
  score_reset();
  for (int i = 0; i < MAX_MARKS; ++i) add_float_list(i, 4, i / 4.0f, "cue", &writable_score.marks);
  EXPECT_STREQ(writable_score.marks.mark[199].name, "cue");
  EXPECT_EQ(stop_message([] { add_float_list(0, 1, 0, "wait", &writable_score.marks); }), "out of room in add_float_list");
}

TEST(ScoreReset, LeavesNoByteOfTheLastPieceAnywhere) {
  // Every byte scribbled over, as no piece could: a field the reset forgets
  // (one added to SCORE later, say) keeps the scribble.
  std::memset(static_cast<void*>(&writable_score), 0x5A, sizeof(SCORE));
  score_reset();
  // A default SCORE built over zeros and over ones: the bytes where the two
  // differ are padding, which no reset need touch.
  std::unique_ptr<unsigned char[]> zeros(new unsigned char[sizeof(SCORE)]());
  std::unique_ptr<unsigned char[]> ones(new unsigned char[sizeof(SCORE)]);
  std::memset(ones.get(), 0xFF, sizeof(SCORE));
  new (zeros.get()) SCORE;
  new (ones.get()) SCORE;
  const auto* kept = reinterpret_cast<const unsigned char*>(&score);
  size_t first_difference = sizeof(SCORE);
  for (size_t i = 0; i < sizeof(SCORE) && first_difference == sizeof(SCORE); ++i)
    if (zeros[i] == ones[i] && kept[i] != zeros[i]) first_difference = i;
  EXPECT_EQ(first_difference, sizeof(SCORE)) << "byte " << first_difference << " of SCORE kept";
  EXPECT_EQ(score.event[MAX_EVENTS - 1].type, 2);
  EXPECT_EQ(score.measure[1].pass, 1);
}
