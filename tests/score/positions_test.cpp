/*
 * Checks the text forms of score positions against measure lists built by hand. set_measures
 * writes the measures through writable_score, and the tests read them back through score. A
 * printed position is a measure number plus an offset, with a pass in parentheses for repeats and
 * a pickup form before measure 1. The index form counts measures in list order instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"
#include "engine/score/writable_score.h"
#include "tests/support/test_support.h"

namespace {

struct MeasureLayout {
  RAT length;
  int number;
  int pass;
};

// Lays out measures one after another from the pickup, with the closing
// entry after the last.
void set_measures(RAT pickup, const std::vector<MeasureLayout>& measures) {
  score_reset();
  RAT start = pickup;
  int i = 1;
  for (const MeasureLayout& m : measures) {
    writable_score.measure[i] = MEASURE{};
    writable_score.measure[i].start = start;
    writable_score.measure[i].start_time = rat_to_float(start);
    writable_score.measure[i].length = m.length;
    writable_score.measure[i].number = m.number;
    writable_score.measure[i].pass = m.pass;
    start = rat_add(start, m.length);
    ++i;
  }
  writable_score.num_measures = static_cast<int>(measures.size());
  // The closing entry at index num_measures + 1 holds only a start, which is the end of the last
  // measure: for the waltz, 1/4 + 8 * 3/4 = 25/4.
  writable_score.measure[i].start = start;
  writable_score.measure[i].start_time = rat_to_float(start);
  writable_score.pickup = pickup;
}

// Three-four time with a quarter pickup: measure 1 starts at 1/4.
void waltz_with_pickup() {
  std::vector<MeasureLayout> measures;
  // Measure n starts at 1/4 + (n - 1) * 3/4, so measure 2 starts at 1 and measure 8 at 11/2.
  for (int n = 1; n <= 8; ++n) measures.push_back({{3, 4}, n, 1});
  set_measures({1, 4}, measures);
}

// Printed measures 1 to 8 played twice (a repeat), then 9 and 10.
void repeated_section() {
  std::vector<MeasureLayout> measures;
  for (int pass = 1; pass <= 2; ++pass)
    for (int n = 1; n <= 8; ++n) measures.push_back({{1, 1}, n, pass});
  measures.push_back({{1, 1}, 9, 1});
  measures.push_back({{1, 1}, 10, 1});
  set_measures({0, 1}, measures);
}

}  // namespace

TEST(Positions, AroundAPickup) {
  waltz_with_pickup();
  struct Case {
    RAT position;
    const char* text;
  } cases[] = {
      {{0, 1}, "1/4-pickup"},
      {{1, 8}, "1/8-pickup"},
      {{1, 4}, "1+0/1"},
      {{1, 1}, "2+0/1"},  // the barline belongs to the measure it starts
      {{5, 4}, "2+1/4"},
      {{7, 4}, "3+0/1"},
  };
  // Each text must also parse back to the exact position. The pickup form counts back from measure
  // 1's start, so 0 is 1/4 before 1/4.
  for (const Case& c : cases) {
    EXPECT_STREQ(pos_string(c.position).c_str(), c.text);
    RAT back = pos_from_string(c.text);
    EXPECT_EQ(rat_cmp(back, c.position), 0) << c.text;
  }
}

TEST(Positions, MeasureOfBarlinesBeforeAndBeyond) {
  waltz_with_pickup();
  EXPECT_EQ(measure_of({0, 1}), 1);            // inside the pickup
  EXPECT_EQ(measure_of({1, 1}), 2);            // exactly at the start of measure 2
  EXPECT_EQ(measure_of({3, 4 * 1}), 1);
  EXPECT_EQ(measure_of({100, 1}), 8);          // beyond the end: the last measure
  // 189/2 is 100 minus measure 8's start of 11/2.
  EXPECT_STREQ(pos_string({100, 1}).c_str(), "8+189/2");
}

TEST(Positions, RepeatsCarryTheirPass) {
  repeated_section();
  RAT second_third = score.measure[11].start;  // printed 3, second pass
  EXPECT_STREQ(pos_string(second_third).c_str(), "3+0/1(2)");
  EXPECT_STREQ(pos_string_index(second_third).c_str(), "11+0/1");
  // A measure number alone means offset zero, and a pass in parentheses picks among the repeated
  // measures.
  EXPECT_EQ(rat_cmp(pos_from_string("3(2)"), second_third), 0);
  EXPECT_EQ(rat_cmp(pos_from_string("3+1/2(2)"), rat_add(second_third, {1, 2})), 0);
  EXPECT_EQ(rat_cmp(pos_from_string("3"), score.measure[3].start), 0);  // first pass
  EXPECT_STREQ(pos_string(score.measure[17].start).c_str(), "9+0/1");
}

TEST(Positions, UnknownPrintedMeasureIsReportedAsInvalid) {
  repeated_section();
  log_capture_begin();
  RAT r = pos_from_string("99+1/4");
  EXPECT_TRUE(rat_is_invalid(r));
  EXPECT_STREQ(log_capture_text(), "99+1/4 not found in measure list\n");
  log_capture_end();
  // Printed 4 exists on two passes only, so a third pass is as unknown as measure 99.
  EXPECT_TRUE(rat_is_invalid(pos_from_string("4(3)")));
  RAT zero_pickup = pos_from_string("1/0-pickup");
  EXPECT_EQ(zero_pickup.num, -1);
  EXPECT_EQ(zero_pickup.den, 0);
}

TEST(Positions, MeasureIndexForm) {
  waltz_with_pickup();
  struct Case {
    const char* text;
    RAT position;
  } cases[] = {
      {"2", {1, 1}},
      {"2+1/4", {5, 4}},
      {"2-1/8", {7, 8}},
      {"1/8-pickup", {1, 8}},
      {"99+1/4", {11, 2}},  // beyond the last measure: its start, rest ignored
  };
  // In the waltz, list indices equal printed numbers. 2-1/8 counts back from measure 2, giving 1 -
  // 1/8 = 7/8, and the pickup form gives 1/4 - 1/8 = 1/8.
  for (const Case& c : cases) EXPECT_EQ(rat_cmp(string2wholerat(c.text), c.position), 0) << c.text;
  EXPECT_FLOAT_EQ(meas2score_pos("2+1/4"), 1.25f);
  EXPECT_FLOAT_EQ(meas2score_pos("99"), 5.5f);
}

TEST(Positions, MalformedMeasureIndexTextStops) {
  waltz_with_pickup();
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"7x", "bad data in string2wholerat: 7x"},
      {"7+1", "string 7+1 unparsable in meas2score_pos()"},
      {"7+a/4", "bad data in string2wholerat: 7+a/4"},
  };
  for (const Case& c : cases) {
    // An offset without a slash stops with meas2score_pos's message even when string2wholerat is
    // the one called.
    EXPECT_EQ(stop_message([&] { string2wholerat(c.text); }), c.message) << c.text;
  }
  EXPECT_EQ(stop_message([] { meas2score_pos("3+1"); }), "string 3+1 unparsable in meas2score_pos()");
}

TEST(Positions, PitchNamesAndNoteTags) {
  struct Case {
    int pitch;
    const char* name;
  } cases[] = {{48, "c3"}, {60, "c4"}, {61, "cs4"}, {63, "ef4"}, {70, "bf4"},
               {119, "b8"}, {120, "~"}, {124, "~!"}};
  // Sharps take s and flats f after the letter; 60 is c4, and the octave number steps every 12
  // pitches.
  for (const Case& c : cases) EXPECT_STREQ(pitch_name(c.pitch).c_str(), c.name);
  waltz_with_pickup();
  EXPECT_STREQ(note_tag(63, {5, 4}).c_str(), "2+1/4_ef4");
}
