// A small score filled by hand, and a take folder in a temporary data root.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/core/settings.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"
#include "engine/score/writable_score.h"
#include "engine/takes/take_state.h"
#include "tests/support/test_support.h"

// Measures of 4/4 (after an optional pickup); a solo note on every quarter
// and an accompaniment note on every half, named by position.
inline void fill_score(int measures, RAT pickup = {0, 1}) {
  score_reset();
  RAT start = pickup;
  for (int i = 1; i <= measures + 1; ++i) {
    writable_score.measure[i].start = start;
    writable_score.measure[i].start_time = rat_to_float(start);
    writable_score.measure[i].length = RAT{1, 1};
    writable_score.measure[i].number = i;
    start = rat_add(start, RAT{1, 1});
  }
  writable_score.num_measures = measures;
  writable_score.pickup = pickup;
  RAT end = score.measure[measures + 1].start;
  for (RAT r{0, 1}; rat_cmp(r, end) < 0; r = rat_add(r, RAT{1, 4})) {
    SOLO_NOTE& s = writable_score.solo[writable_score.num_solo++];
    s.wholerat = r;
    s.time = rat_to_float(r);
    std::snprintf(s.name, sizeof s.name, "solo_%s", pos_string(r).c_str());
    if (r.den <= 2) {
      ACCOMP_NOTE& a = writable_score.accomp[writable_score.num_accomp++];
      a.wholerat = r;
      a.time = rat_to_float(r);
      std::snprintf(a.name, sizeof a.name, "atm_%s", pos_string(r).c_str());
    }
  }
}

class TakesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    take_reset();
    settings = SETTINGS{};
    fill_score(4);
    ASSERT_TRUE(select_player_piece("Anna K", "sonata"));
  }
  std::string folder() const { return take_folder(); }

  TempDataRoot root_;
};
