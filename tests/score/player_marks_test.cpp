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

// Everything the marks decide, note by note: what a saved ".hnd" must give
// back at the next load.
std::string marked_piece() {
  std::string out;
  for (int s = 0; s < score.num_solo; ++s) {
    const SOLO_NOTE& n = score.solo[s];
    out += std::string(n.name) + " cue=" + std::to_string(n.cue) + " xchg=" + std::to_string(n.xchg) +
           " gate=" + std::to_string(n.gate) + " rest=" + std::to_string(n.rhythmic_rest) + "\n";
  }
  for (int a = 0; a < score.num_accomp; ++a) {
    const ACCOMP_NOTE& n = score.accomp[a];
    out += std::string(n.name) + " xchg=" + std::to_string(n.xchg) + " gate=" + std::to_string(n.gate) + "\n";
  }
  for (int t = 0; t < score.num_tempo; ++t) {
    const TEMPO_CHANGE& c = score.tempo[t];
    out += "tempo " + std::to_string(c.wholerat.num) + "/" + std::to_string(c.wholerat.den) + " " +
           std::to_string(c.meastime) + " flag=" + std::to_string(c.flag) + "\n";
  }
  return out;
}

TEST_F(PlayerMarks, EveryKindOfMarkSurvivesASaveAndTheNextLoad) {
  // A tempo the rounded bpm would not give back, over the piece's gates,
  // rests, cues and exchanges.
  write_text(player_folder + "sonatina.hnd",
             read_text(fixture_piece("sonatina") + ".hnd") + "set_tempo\t2+0/1\t3/8 = 72.5\n");
  ASSERT_EQ(load(), 1) << score.failure;
  const std::string before = marked_piece();
  write_hand_marks();
  const std::string written = read_text(player_folder + "sonatina.hnd");
  EXPECT_EQ(written,
            "set_tempo\t1/4-pickup\t1/4 = 120\n"
            "cue       \t1+0/1\n"
            "xchg_to_solo\t1+1/2\n"
            "accomp_cue\t2+0/1\n"
            "set_tempo\t2+0/1\t3/8 = 72.5\n"
            "rhythmic_rest\t3+0/1\n"
            "set_tempo\t3+0/1\t1/4 = 90\n"
            "xchg_to_accomp\t3+0/1\n"
            "xchg_to_accomp\t3+1/4\n"
            "accomp_gate\t3+1/2\n"
            "xchg_to_solo\t4+1/2\n"
            "set_tempo\t3+0/1(2)\t1/4 = 60\n"
            "solo_gate \t4+1/4(2)\n");

  ASSERT_EQ(load(), 1) << score.failure;
  EXPECT_EQ(marked_piece(), before);
  write_hand_marks();
  EXPECT_EQ(read_text(player_folder + "sonatina.hnd"), written);
}

// A player may take away the piece's own exchange point and tempo change:
// the removal is a mark of its own, read back and written back.
TEST_F(PlayerMarks, APiecesExchangeAndTempoCanBeTakenAway) {
  write_text(player_folder + "sonatina.hnd", "remove_xchg\t3+0/1\nremove_tempo\t3+0/1(2)\nremove_tempo\t1/4-pickup\n");
  ASSERT_EQ(load(), 1) << score.failure;
  EXPECT_EQ(score.accomp[accomp_at(r(9, 4))].xchg, 0);
  EXPECT_EQ(score.solo[solo_at(r(15, 4))].xchg, 1);  // the other exchange stays
  ASSERT_EQ(score.num_tempo, 1);  // the first change is never removed
  write_hand_marks();
  EXPECT_EQ(read_text(player_folder + "sonatina.hnd"),
            "remove_tempo\t1/4-pickup\n"
            "set_tempo\t1/4-pickup\t1/4 = 120\n"
            "remove_xchg\t3+0/1\n"
            "xchg_to_solo\t4+1/2\n"
            "remove_tempo\t3+0/1(2)\n");
}

// Reduce to beats drops an accompaniment note inside a beat; an exchange
// point on it keeps it instead of failing the load.
TEST_F(PlayerMarks, AnExchangeKeepsTheNoteReduceToBeatsWouldDrop) {
  ASSERT_EQ(load(), 1) << score.failure;
  ASSERT_LT(accomp_at(r(11, 8)), 0);  // 2+1/8 lies inside the first beat

  TempDir dir;
  const std::string stem = copy_piece("sonatina", dir);
  write_text(stem + ".xchg", "to_accomp 2+1/8\n");
  ASSERT_EQ(read_piece(stem.c_str(), player_folder.c_str()), 1) << score.failure;
  ASSERT_GE(accomp_at(r(11, 8)), 0);
  EXPECT_EQ(score.accomp[accomp_at(r(11, 8))].xchg, 1);

  // And from the player's marks, alike; taken away again, the note goes.
  write_text(stem + ".xchg", "");
  write_text(player_folder + "sonatina.hnd", "xchg_to_accomp\t2+1/8\n");
  ASSERT_EQ(read_piece(stem.c_str(), player_folder.c_str()), 1) << score.failure;
  EXPECT_EQ(score.accomp[accomp_at(r(11, 8))].xchg, 1);
  write_text(player_folder + "sonatina.hnd", "cue\t1+0/1\n");
  ASSERT_EQ(read_piece(stem.c_str(), player_folder.c_str()), 1) << score.failure;
  EXPECT_LT(accomp_at(r(11, 8)), 0);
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
