// tembrook-cli train, takes and reset-training: a player's takes become
// training, show as such, and are forgotten again.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "engine/score/piece.h"
#include "engine/score/score_model.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(TrainCommand, TakesBecomeTrainingAndAreForgotten) {
  TempDataRoot data;
  fs::create_directories(data.root() + "scores");
  fs::copy(fs::path(TEMBROOK_FIXTURES) / "pieces" / "minuet", data.root() + "scores/minuet");
  ASSERT_EQ(read_piece((data.root() + "scores/minuet/minuet").c_str()), 1);
  const std::string folder = data.root() + "audio/default/minuet/";
  fs::create_directories(folder);
  // Two recorded takes (a second of silence each); only the first is aligned.
  for (const char* name : {"minuet.000", "minuet.001"})
    write_text(folder + name + ".raw", std::string(16000, '\0'));
  write_text(folder + "minuet.000.times", "start_pos = 1+0/1\nend_pos = 2+0/1\nfirstnote = 0\n");
  std::string onsets;
  for (int s = 0; s < score.num_solo; ++s)
    onsets += std::string(score.solo[s].name) + " " + std::to_string(1.0 + 0.6 * s) + "\n";
  write_text(folder + "minuet.000.atm", onsets);
  const std::string model = folder + "minuet_accomp+solo_train.bnt";

  CliRun run = run_cli("train minuet add minuet.001");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("minuet.001 has no alignment"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(folder + "minuet.bex"));

  run = run_cli("train minuet add minuet.000");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("wrote " + model), std::string::npos) << run.out;
  EXPECT_EQ(read_text(folder + "minuet.bex"), "minuet.000\n");
  // A take good enough to train the timing is good enough for note lengths.
  EXPECT_EQ(read_text(folder + "minuet.ex"), "minuet.000\n");

  run = run_cli("takes minuet");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(std::regex_search(
      run.out, std::regex(R"(minuet\.000 +1\.00 s +1\+0/1 to 2\+0/1 +aligned +training\n)")))
      << run.out;
  EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(minuet\.001 +1\.00 s +no range +no parse +-\n)")))
      << run.out;

  run = run_cli("train minuet retrain");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("iteration 5 of 5"), std::string::npos) << run.out;

  run = run_cli("reset-training minuet --timing");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_FALSE(fs::exists(model));
  EXPECT_FALSE(fs::exists(folder + "minuet.bex"));
  EXPECT_NE(run.out.find("is now untrained"), std::string::npos) << run.out;
  EXPECT_TRUE(fs::exists(folder + "minuet.ex"));
  run = run_cli("reset-training minuet --listening");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_FALSE(fs::exists(folder + "minuet.ex"));

  run = run_cli("train minuet retrain");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("can't train with no examples"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(model));

  for (const char* args : {"train minuet", "train minuet add", "train minuet last minuet.000",
                           "reset-training minuet", "reset-training minuet --timing --listening"})
    EXPECT_EQ(run_cli(args).status, 2) << args;
}

}  // namespace
