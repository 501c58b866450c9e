// The player's own marks: the markup dialog's ".hnd" and the cue dialog's
// ".cue" are written from the score and take precedence at the next load.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/score/note_lookup.h"
#include "engine/score/piece.h"
#include "engine/score/score_model.h"
#include "tests/score/piece_helpers.h"

namespace {

RAT r(int num, int den) { return rat_make(num, den); }

class PlayerMarks : public ::testing::Test {
 protected:
  void SetUp() override {
    player_folder = player_dir.path() + "sonatina/";
    std::filesystem::create_directories(player_folder);
  }
  int load() { return read_piece(fixture_piece("sonatina").c_str(), player_folder.c_str()); }

  TempDir player_dir;
  std::string player_folder;
};

TEST_F(PlayerMarks, HandMarksWrittenSortedAndReadBackTheSame) {
  ASSERT_EQ(load(), 1) << score.failure;
  write_hand_marks();
  const std::string written = read_text(player_folder + "sonatina.hnd");
  EXPECT_EQ(written,
            "set_tempo\t1/4-pickup\t1/4 = 120\n"
            "cue       \t1+0/1\n"
            "xchg_to_solo\t1+1/2\n"
            "accomp_cue\t2+0/1\n"
            "set_tempo\t3+0/1\t1/4 = 90\n"
            "xchg_to_accomp\t3+0/1\n"
            "xchg_to_accomp\t3+1/4\n"
            "xchg_to_solo\t4+1/2\n"
            "set_tempo\t3+0/1(2)\t1/4 = 60\n");

  // The player's file now replaces the piece's: its marks come back, the
  // piece's gate marks do not.
  ASSERT_EQ(load(), 1) << score.failure;
  EXPECT_EQ(score.solo[solo_at(r(5, 4))].cue, 2);
  EXPECT_EQ(score.solo[solo_at(r(21, 4))].gate, -1);
  write_hand_marks();
  EXPECT_EQ(read_text(player_folder + "sonatina.hnd"), written);
}

TEST_F(PlayerMarks, CueFileReplacesTheSoloistsCues) {
  ASSERT_EQ(load(), 1) << score.failure;
  write_cues();
  EXPECT_EQ(read_text(player_folder + "sonatina.cue"), "cue = 1+0/1\n");

  write_text(player_folder + "sonatina.cue", "cue = 1+1/4\nnote = 1+0/1\n");
  ASSERT_EQ(load(), 1) << score.failure;
  EXPECT_EQ(score.solo[solo_at(r(1, 2))].cue, 1);
  EXPECT_EQ(score.solo[solo_at(r(1, 4))].cue, 0);
  EXPECT_EQ(score.solo[solo_at(r(5, 4))].cue, 2);  // the accompaniment's cue stays

  write_text(player_folder + "sonatina.cue", "cue = 3+1/4\n");
  EXPECT_EQ(stop_message([&] { load(); }), player_folder + "sonatina.cue line 1: bad cue");
}

TEST_F(PlayerMarks, WritingWithoutAFolderStops) {
  ASSERT_EQ(read_piece(fixture_piece("sonatina").c_str()), 1) << score.failure;
  EXPECT_NE(stop_message(write_cues).find("couldn't open"), std::string::npos);
  std::filesystem::remove_all(player_folder);
  ASSERT_EQ(load(), 1) << score.failure;
  EXPECT_EQ(stop_message(write_hand_marks), "couldn't open " + player_folder + "sonatina.hnd");
}

}  // namespace
