// Run-time prediction: the target times recalc finds, and the oracle's
// targets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/stop.h"
#include "tests/prediction/network_helpers.h"
#include "tests/score/piece_helpers.h"

namespace {

SMALL_PIECE eighths(int solo_notes) {
  std::vector<std::string> solo, accomp;
  for (int i = 0; i < solo_notes; ++i) solo.push_back(std::to_string(i) + "/8");
  for (int i = 0; i < solo_notes; i += 2) accomp.push_back(std::to_string(i) + "/8");
  return {solo, accomp};
}

TEST(Prediction, TargetsStayUnknownUntilTheirPhraseIsHeard) {
  TempDir dir;
  // The second phrase starts with the soloist's cue at the third beat.
  load_small_piece(dir,
                   {{"0/1", "1/4", "1/2", "3/4", "1/1"}, {"1/4", "3/4", "1/1"}, "cue\t1+1/2\n"});
  ASSERT_EQ(belief_network.num_components, 2);
  next_accomp = 1;
  RECALC found = hear_solo(0, 5.0f);  // the first phrase says nothing about the second
  EXPECT_EQ(found.accomp, 1);
  EXPECT_TRUE(std::isinf(found.target_secs));
  EXPECT_TRUE(std::isinf(score.accomp[1].target_time));
  found = hear_solo(2, 7.0f);
  EXPECT_NEAR(found.target_secs, 7.5, 0.01);
  EXPECT_EQ(score.accomp[1].target_time, found.target_secs);

  // Past the range's last note observations still go in; nothing changes.
  const float target = score.accomp[1].target_time;
  found = enter_and_recalc(belief_network.solo_node[3].obs, 7.4f, 1, 0);
  EXPECT_EQ(found.accomp, -1);
  EXPECT_EQ(score.accomp[1].target_time, target);
  EXPECT_LT(accomp_law(1).variance, 0.01 + 5.0);
}

TEST(Prediction, OracleTargetsFollowTheWholeTake) {
  TempDir dir;
  load_small_piece(dir, eighths(8));
  // The soloist plays a steady 2.4 s per whole note.
  std::string parse;
  for (int s = 0; s < score.num_solo; ++s)
    parse += std::string(score.solo[s].name) + " " +
             std::to_string(3.0 + 2.4 * score.solo[s].time) + "\n";
  write_text(dir.file("take.atm"), parse);
  oracle_targets(dir.file("take.atm").c_str(), 0, score.num_accomp - 1);
  for (int a = 0; a < score.num_accomp; ++a) {
    double expected = 3.0 + 2.4 * score.accomp[a].time;
    EXPECT_NEAR(score.accomp[a].target_time, expected, 0.01) << a;
    EXPECT_EQ(score.accomp[a].played_time, score.accomp[a].target_time);
  }
  EXPECT_EQ(stop_message([&] { oracle_targets(dir.file("none.atm").c_str(), 0, score.num_accomp - 1); }),
            "couldn't read " + dir.file("none.atm") + ": No such file or directory");
}

}  // namespace
