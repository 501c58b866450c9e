// tembrook-cli train, takes and reset-training: a player's takes become
// training, show as such, and are forgotten again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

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

// The median |error| on the "predict:" line.
double predicted_median(const CliRun& run) {
  std::smatch m;
  if (!std::regex_search(run.out, m, std::regex(R"(predict: coincident=\d+ median_ms=(\S+))"))) return NAN;
  return std::stod(m[1]);
}

// One player's reading of the rendered chorale, played four times: the
// recording's timing (its orchestra's note times) with three notes held
// half as long again and the whole 8 % slower; each take a little faster or
// slower, each hold a little longer or shorter, each onset 8 ms off. Trained
// on three takes, the player's model accompanies the fourth closer than the
// model of the recording alone, which knows nothing of the holds.
TEST(TrainCommand, AReadingRepeatedInThreeTakesIsFollowedInTheFourth) {
  TempDataRoot data;
  const std::string piece = data.root() + "scores/chorale/";
  fs::create_directories(piece);
  for (const char* ext : {"nam", "info", "bar", "tch", "solo", "acc", "times", "atm"})
    fs::copy(fs::path(TEMBROOK_FIXTURES) / "rendered" / (std::string("chorale.") + ext), piece);
  ASSERT_EQ(read_piece((piece + "chorale").c_str()), 1) << score.failure;
  ASSERT_EQ(run_cli("train chorale accompaniment").status, 0);

  // The recording's time of each solo note: its orchestra's, linear between
  // the orchestra's notes by score position.
  std::map<std::string, double> orchestra;
  std::ifstream atm(piece + "chorale.atm");
  std::string name;
  for (double secs; atm >> name >> secs;) orchestra[name] = secs;
  std::vector<std::pair<double, double>> by_position;
  for (int a = 0; a < score.num_accomp; ++a)
    by_position.emplace_back(rat_to_float(score.accomp[a].wholerat), orchestra.at(score.accomp[a].name));
  std::vector<int> notes;
  std::vector<double> recorded;
  for (int k = 0; k < score.num_solo; ++k) {
    const double p = rat_to_float(score.solo[k].wholerat);
    if (score.solo[k].sounding.num == 0 || p < by_position.front().first || p > by_position.back().first) continue;
    size_t i = 1;
    while (i + 1 < by_position.size() && by_position[i].first < p) ++i;
    const auto& [p0, t0] = by_position[i - 1];
    const auto& [p1, t1] = by_position[i];
    notes.push_back(k);
    recorded.push_back(t0 + (p - p0) * (t1 - t0) / (p1 - p0));
  }
  ASSERT_GE(notes.size(), 20u);
  const size_t holds[] = {notes.size() / 4, notes.size() / 2, 3 * notes.size() / 4};

  std::mt19937 random(27);
  std::normal_distribution<double> jitter(0, 0.008);
  std::uniform_real_distribution<double> near_one(-1, 1);
  const auto take = [&](const std::string& path) {
    const double tempo = 1.08 * (1 + 0.02 * near_one(random));
    std::string text;
    double at = recorded[0];
    for (size_t i = 0; i < notes.size(); ++i) {
      if (i > 0) {
        double step = (recorded[i] - recorded[i - 1]) * tempo;
        if (std::find(std::begin(holds), std::end(holds), i - 1) != std::end(holds))
          step *= 1.5 * (1 + 0.05 * near_one(random));
        at += step;
      }
      char line[200];
      std::snprintf(line, sizeof line, "%s %.4f\n", score.solo[notes[i]].name, at + jitter(random));
      text += line;
    }
    write_text(path, text);
  };
  const std::string folder = data.root() + "audio/reader/chorale/";
  fs::create_directories(folder);
  std::string list;
  for (const char* name : {"chorale.000", "chorale.001", "chorale.002"}) {
    take(folder + name + ".atm");
    list += std::string(name) + "\n";
  }
  write_text(folder + "chorale.bex", list);
  ASSERT_EQ(run_cli("train chorale retrain --player reader").status, 0);
  const std::string fourth = data.root() + "fourth.atm";
  take(fourth);

  const double trained = predicted_median(run_cli("predict chorale " + fourth + " --player reader"));
  const double recording_only = predicted_median(run_cli("predict chorale " + fourth + " --player newcomer"));
  EXPECT_LT(trained, 0.7 * recording_only) << "trained " << trained << " ms, recording only " << recording_only;
}

}  // namespace
