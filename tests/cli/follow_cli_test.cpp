// tembrook-cli follow, align, evaluate and train-listening on a rendered
// take whose onsets are known exactly.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

TEST(FollowCli, EvaluatesAlignsAndFollowsARenderedTake) {
  TempDataRoot data;
  install_rendered_take(data.root());

  CliRun evaluate = run_cli("evaluate chorale chorale.000");
  ASSERT_EQ(evaluate.status, 0) << evaluate.out;
  size_t at = evaluate.out.find("evaluate: notes=");
  ASSERT_NE(at, std::string::npos) << evaluate.out;
  int notes = 0;
  double online50 = 0, online100 = 0, offline50 = 0, delay_ms = 0;
  ASSERT_EQ(std::sscanf(evaluate.out.c_str() + at,
                        "evaluate: notes=%d online50=%lf online100=%lf offline50=%lf delay_ms=%lf",
                        &notes, &online50, &online100, &offline50, &delay_ms),
            5)
      << evaluate.out;
  EXPECT_EQ(notes, 37);
  // A synthesised soloist: the alignment places nearly every note within
  // 50 ms; online, only repeated pitches go unheard (see the follower test).
  EXPECT_GE(offline50, 90.0);
  EXPECT_GE(online100, 75.0);
  EXPECT_GT(delay_ms, 0);
  EXPECT_LE(delay_ms, 100);

  CliRun align = run_cli("align chorale chorale.000");
  ASSERT_EQ(align.status, 0) << align.out;
  const std::string take = data.root() + "audio/default/chorale/chorale.000";
  std::string times = read_text(take + ".times");
  EXPECT_EQ(times.rfind("start_pos = ", 0), 0u) << times;
  EXPECT_NE(times.find("solo_1+0/1\t"), std::string::npos) << times;
  EXPECT_NE(times.find("accomp_on_speakers = 0"), std::string::npos) << "no .ork: headphones";
  std::string atm = read_text(take + ".atm");
  // Note-on at 1.168; the rendered violin's pitch speaks a little after it,
  // and the attack is placed there (its token starts at 1.152).
  EXPECT_NE(atm.find("solo_1+0/1\t 1.196"), std::string::npos) << atm;

  // The take's range ends early: the notes after it are not followed.
  CliRun follow = run_cli("follow chorale chorale.000 --to 3+0/1");
  ASSERT_EQ(follow.status, 0) << follow.out;
  EXPECT_NE(follow.out.find("heard note 6 (solo_2+0/1)"), std::string::npos) << follow.out;
  EXPECT_NE(follow.out.find("(solo_3+0/1)"), std::string::npos) << follow.out;
  EXPECT_EQ(follow.out.find("(solo_3+1/4)"), std::string::npos) << "outside the range";
}

namespace {

// The onset `follow` printed for a note: "heard note N (NAME) at SECS".
double heard_at(const std::string& out, const std::string& name) {
  const size_t at = out.find("(" + name + ") at ");
  return at == std::string::npos ? -1 : std::stod(out.substr(at + name.size() + 6));
}

}  // namespace

// A take recorded over the whole piece, followed over part of it: the
// follower starts where the take's alignment puts the part, and its times
// stay on the take's clock. Without an alignment it is refused.
TEST(FollowCli, APartOfAWholeTakeIsFollowedWhereItsAlignmentPutsIt) {
  TempDataRoot data;
  install_rendered_take(data.root());
  // From a change of pitch: in a run of one pitch the note before is heard
  // as the first, with or without the rest of the take.
  const std::string part = " --from 4+0/1 --to 6+0/1";
  CliRun unaligned = run_cli("evaluate chorale chorale.000" + part);
  EXPECT_EQ(unaligned.status, 1);
  EXPECT_NE(unaligned.out.find("has no alignment to find 4+0/1 in its audio"), std::string::npos) << unaligned.out;

  ASSERT_EQ(run_cli("align chorale chorale.000").status, 0);
  CliRun evaluate = run_cli("evaluate chorale chorale.000" + part);
  ASSERT_EQ(evaluate.status, 0) << evaluate.out;
  int notes = 0;
  double online50 = 0, online100 = 0, offline50 = 0, delay_ms = 0;
  const size_t at = evaluate.out.find("evaluate: notes=");
  ASSERT_NE(at, std::string::npos) << evaluate.out;
  ASSERT_EQ(std::sscanf(evaluate.out.c_str() + at,
                        "evaluate: notes=%d online50=%lf online100=%lf offline50=%lf delay_ms=%lf", &notes,
                        &online50, &online100, &offline50, &delay_ms),
            5);
  EXPECT_EQ(notes, 12);
  EXPECT_GE(offline50, 90.0);
  EXPECT_GE(online100, 70.0);  // the whole take's follow hears 9 of these 12
  EXPECT_GT(delay_ms, 0);  // was seconds below zero when the audio started at 0 s
  EXPECT_LE(delay_ms, 100);

  const CliRun whole = run_cli("follow chorale chorale.000");
  const CliRun partial = run_cli("follow chorale chorale.000" + part);
  ASSERT_EQ(partial.status, 0) << partial.out;
  for (const char* note : {"solo_4+1/2", "solo_5+0/1", "solo_5+3/4"})
    EXPECT_NEAR(heard_at(partial.out, note), heard_at(whole.out, note), 0.05) << note << "\n" << partial.out;

  const CliRun align = run_cli("align chorale chorale.000" + part);
  EXPECT_EQ(align.status, 1);
  EXPECT_NE(align.out.find("a take's alignment begins where its audio begins"), std::string::npos) << align.out;
}

TEST(FollowCli, SaysWhatIsMissing) {
  TempDataRoot data;
  install_rendered_take(data.root());
  write_text(data.root() + "other.truth", "solo_of_another_piece 1.000\n");
  struct Case {
    std::string args;
    int status;
    std::string shows;
  };
  const std::vector<Case> cases = {
      {"follow chorale", 2, "usage: tembrook-cli follow PIECE TAKE"},
      {"align chorale chorale.007", 1, "align: no take chorale.007"},
      {"evaluate chorale ../chorale.000", 1, "../chorale.000 is not a take of chorale in this data root"},
      {"evaluate nowhere chorale.000", 1, "no piece folder"},
      {"evaluate chorale chorale.000 " + data.root() + "none.tsv", 1,
       "couldn't read the true onsets " + data.root() + "none.tsv"},
      {"evaluate chorale chorale.000 " + data.root() + "other.truth", 1,
       "evaluate: no solo note of the range has a true onset in " + data.root() + "other.truth"},
      {"follow chorale chorale.000 --from 99+0/1 --to 100+0/1", 1, "no position 99+0/1"},
      {"evaluate chorale chorale.000 --instrument kazoo", 1, "no instrument \"kazoo\""},
      {"train-listening --list " + data.root() + "none", 2, "usage: tembrook-cli train-listening"},
      {"train-listening --list " + data.root() + "none --out " + data.root() + "m", 1,
       "couldn't open " + data.root() + "none"},
  };
  for (const Case& c : cases) {
    CliRun run = run_cli(c.args);
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.out;
    EXPECT_NE(run.out.find(c.shows), std::string::npos) << c.args << "\n" << run.out;
  }
}

TEST(TrainListeningCli, TrainsTheInstrumentsModelsThatTheListeningCommandsThenRead) {
  TempDataRoot data;
  install_rendered_take(data.root());
  write_text(data.install() + "instruments", "violin\nviola\n");
  const std::string list = data.root() + "train_info";
  write_text(list, "num files = 1\nscore = chorale\naudio data = chorale.000\n");
  const std::string models = data.install() + "train/violin/";

  CliRun train = run_cli("train-listening --list " + list + " --out " + models);
  ASSERT_EQ(train.status, 0) << train.out;
  for (const char* line : {"quantiles  take 1/1 default/chorale.000 (chorale): ",
                           "iteration 1  take 1/1 default/chorale.000 (chorale): ",
                           "iteration 5: 1 of 1 takes aligned, ", "train-listening: wrote "})
    EXPECT_NE(train.out.find(line), std::string::npos) << line << "\n" << train.out;
  for (const char* file : {"quant.dat", "distribution.dat", "counts.txt"})
    EXPECT_TRUE(fs::is_regular_file(models + file)) << file;

  // The default player plays the first instrument listed; another is named.
  CliRun trained = run_cli("--verbose evaluate chorale chorale.000");
  ASSERT_EQ(trained.status, 0) << trained.out;
  EXPECT_NE(trained.out.find("read " + models + "distribution.dat"), std::string::npos)
      << trained.out;
  CliRun viola = run_cli("--verbose align chorale chorale.000 --instrument viola");
  ASSERT_EQ(viola.status, 0) << viola.out;
  EXPECT_NE(viola.out.find("no listening model for viola"), std::string::npos) << viola.out;
}
