// Training the feature models: the trees grown from class counts, and a
// whole training on the rendered take, whose onsets are known exactly.
#include "engine/listening/feature_training.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"
#include "engine/listening/alignment.h"
#include "engine/listening/feature_quanta.h"
#include "engine/listening/feature_registry.h"
#include "engine/listening/follower.h"
#include "engine/listening/length_examples.h"
#include "engine/listening/length_model.h"
#include "engine/listening/listening_take.h"
#include "engine/listening/model_files.h"
#include "engine/listening/piece_listening.h"
#include "engine/listening/tree_training.h"
#include "engine/measure/follower_errors.h"
#include "engine/score/note_times.h"
#include "engine/score/piece.h"
#include "engine/score/score_model.h"
#include "engine/takes/parse_files.h"
#include "engine/takes/take_state.h"
#include "tests/listening/listening_fixture.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Feature 0 of the registry: two values (31 cells each), two classes.
constexpr int kFeature = 0;
constexpr int kCells = 31;

class TreeTraining : public ::testing::Test {
 protected:
  void SetUp() override {
    listening_setup();
    // Quantile k of every value is k: a cell's values are easy to name.
    for (int row = 0; row < features.num_values; ++row)
      for (int k = 0; k < NUM_QUANTILES; ++k) features.quantile[row][k] = static_cast<float>(k);
  }

  // A table whose mass at cells (c0, c1) for class c is mass(c, c0, c1).
  static CLASS_COUNTS counts_of(const std::function<double(int, int, int)>& mass) {
    CLASS_COUNTS counts = empty_counts(kFeature);
    for (int c = 0; c < counts.num_classes; ++c)
      for (int c1 = 0; c1 < kCells; ++c1)
        for (int c0 = 0; c0 < kCells; ++c0) counts.at(c, c1 * kCells + c0) = mass(c, c0, c1);
    double total = total_mass(counts);
    for (double& m : counts.mass) m /= total;
    return counts;
  }

  // The installed leaf a vector reaches.
  static const TREE_NODE& leaf_of(float v0, float v1) {
    float values[2] = {v0, v1};
    return features.node[descend_tree(features.feature[kFeature].tree, values)];
  }
};

double binomial7(int j, double p) {
  const double ways[] = {1, 7, 21, 35, 35, 21, 7, 1};
  return ways[j] * std::pow(p, j) * std::pow(1 - p, 7 - j);
}

TEST_F(TreeTraining, InitialLeavesFollowBinomialsAcrossTheOctiles) {
  install_initial_trees();
  for (int j = 0; j < 8; ++j) {
    // Cuts at quantile entries 12, 25, 37, 50, 62, 75, 87: entry 12 belongs above.
    const int cuts[] = {0, 12, 25, 37, 50, 62, 75, 87};
    const TREE_NODE& first = leaf_of(static_cast<float>(cuts[j]), 0);
    const TREE_NODE& last_below = leaf_of(cuts[j] - 0.01f, 0);
    if (j > 0) {
      EXPECT_NE(&first, &last_below) << "a cut at entry " << cuts[j];
    }
    // Smoothed with class totals 1 over 8 leaves: 8 (b + 0.01) / 1.08.
    for (int c = 0; c < 2; ++c) {
      double expected = 8 * (binomial7(j, c == 0 ? 0.1 : 0.9) + 0.01) / 1.08;
      EXPECT_NEAR(first.raw[c], expected, 1e-5) << "leaf " << j << " class " << c;
    }
  }
}

TEST_F(TreeTraining, GrowsPrunesAndCountsLeavesFromTheData) {
  struct Case {
    const char* what;
    std::function<double(int, int, int)> mass;
    int leaves_grown;
    int leaves_kept;
  };
  const Case cases[] = {
      {"classes alike: no split gains", [](int c, int c0, int) { return (c + 1) * (1.0 + c0); }, 1,
       1},
      {"class 0 below cell 10 of value 0, class 1 from it",
       [](int c, int c0, int) { return (c0 < 10) == (c == 0) ? 1.0 : 0.0; }, 2, 2},
      {"five bands along value 1: fewer than 16 leaves are kept",
       [](int c, int, int c1) { return (c1 / 7) % 2 == c ? 1.0 : 0.0; }, 5, 5},
      {"a class change at every cell: pruned to 16",
       [](int c, int c0, int) { return c0 % 2 == c ? 1.0 + c0 : 0.0; }, kCells, MAX_TRAINED_LEAVES},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CLASS_COUNTS counts = counts_of(k.mass);
    TRAIN_TREE tree = grow_tree(kFeature, counts);
    EXPECT_EQ(count_leaves(tree), k.leaves_grown);
    double grown_info = mutual_info(tree);
    prune_tree(&tree, MAX_TRAINED_LEAVES);
    EXPECT_EQ(count_leaves(tree), k.leaves_kept);
    EXPECT_LE(mutual_info(tree), grown_info + 1e-12);

    install_trained_trees({tree});
    const double frames = 1000;
    recount_leaves(kFeature, counts, frames, nullptr);
    if (k.leaves_kept == 1) {
      // One leaf: L (N m + 2) / (N m + 2 L) is 1 for every class.
      EXPECT_FLOAT_EQ(leaf_of(5, 5).raw[0], 1.0f);
      EXPECT_FLOAT_EQ(leaf_of(5, 5).raw[1], 1.0f);
    }
  }
}

TEST_F(TreeTraining, ACutLiesWhereItsCellBeginsAndLeavesCountTheirTokens) {
  CLASS_COUNTS counts = counts_of([](int c, int c0, int) { return (c0 < 10) == (c == 0) ? 1.0 : 0.0; });
  TRAIN_TREE tree = grow_tree(kFeature, counts);
  install_trained_trees({tree});
  const TREE_NODE& root = features.node[features.feature[kFeature].tree];
  ASSERT_EQ(root.split, 0);
  // Cell 10 begins at quantile position 10 / 30, the value 33.
  EXPECT_FLOAT_EQ(root.cutoff, 33.0f);
  EXPECT_EQ(value_cell(0, 33.0f, kCells), 10);
  EXPECT_EQ(value_cell(0, 32.99f, kCells), 9);

  // 1000 tokens: class 0 holds 10 of the 31 columns of cells, all below
  // the cut. Two leaves: P(leaf | class) 2 (N m + 2) / (N M + 4).
  recount_leaves(kFeature, counts, 1000, nullptr);
  const TREE_NODE& below = leaf_of(32.9f, 0);
  const double class0 = 1000.0 * 10 / 31, class1 = 1000.0 * 21 / 31;
  EXPECT_NEAR(below.raw[0], 2 * (class0 + 2) / (class0 + 4), 1e-4);
  EXPECT_NEAR(below.raw[1], 2 * 2 / (class1 + 4), 1e-5);
  // The feature's weight (0 for the energy feature) makes the likelihood 1.
  EXPECT_FLOAT_EQ(below.dist[1], 1.0f);
}

// The rendered chorale as piece "chorale" with take chorale.000 of player
// "default", in a temporary data root.
class RenderedTraining : public ::testing::Test {
 protected:
  void SetUp() override {
    listening_setup();
    follower_reset();
    const fs::path rendered = fs::path(TEMBROOK_FIXTURES) / "rendered";
    fs::create_directories(data_.root() + "scores/chorale");
    for (const auto& f : fs::directory_iterator(rendered))
      if (f.path().filename().string().rfind("chorale.", 0) == 0)
        fs::copy_file(f.path(), data_.root() + "scores/chorale/" + f.path().filename().string());
    CliRun run = run_cli("import-take chorale " + (rendered / "solo.flac").string() + " --truth " +
                         (rendered / "solo-truth.tsv").string() + " --truth-column audio_sec");
    ASSERT_EQ(run.status, 0) << run.out;
    list_ = data_.root() + "train_info";
    out_ = data_.root() + "models/";
  }
  void TearDown() override {
    settings.accomp_on_speakers = 1;
  }

  void write_list(int num, const std::vector<std::string>& takes) {
    std::string text = "num files = " + std::to_string(num) + "\n";
    for (const std::string& take : takes) text += "score = chorale\naudio data = " + take + "\n";
    write_text(list_, text);
  }

  // Aligns the take with the models in the registry: the notes whose token
  // lies within 50 ms.
  int aligned_within_50ms() {
    EXPECT_TRUE(select_player_piece("default", "chorale"));
    EXPECT_EQ(read_piece((data_.root() + "scores/chorale/chorale").c_str(), take_folder().c_str()), 1);
    prepare_piece_listening();
    std::string error;
    EXPECT_GT(read_listening_take("chorale.000", &error), 0) << error;
    RAT start, end;
    recorded_range(&start, &end);
    EXPECT_TRUE(prepare_range(start, end));
    settings.accomp_on_speakers = 0;
    EXPECT_TRUE(align_take());
    // The models' own placement, on the token grid, before the attack
    // placement moves it to where the pitch speaks.
    for (int n = follower.first_note; n <= follower.last_note; ++n) {
      const SOLO_NOTE& note = score.solo[n];
      place_solo_note(n, note.frame, static_cast<float>(note.frame),
                      static_cast<float>(frames_to_secs(static_cast<double>(note.frame))));
    }
    const FOLLOWER_ERRORS errors =
        follower_errors(read_true_onsets(take_file("truth")), follower.first_note, follower.last_note, true);
    return static_cast<int>(std::count_if(errors.offline.begin(), errors.offline.end(),
                                          [](double e) { return e <= 0.050; }));
  }

  TempDataRoot data_;
  std::string list_, out_;
};

TEST_F(RenderedTraining, RaisesTheLikelihoodAndPlacesMoreOnsetsAndWritesReadableModels) {
  write_list(1, {"chorale.000"});
  int untrained = aligned_within_50ms();
  const int nodes_in_use = features.num_nodes;

  std::vector<double> likelihood;
  std::vector<int> takes_seen;
  TRAINING_REQUEST request;
  request.list_path = list_;
  request.out_dir = out_;
  request.background_path = out_ + "background.dat";
  request.progress = [&](const TRAINING_PROGRESS& p) {
    if (p.step == TRAINING_PROGRESS::ITERATION) likelihood.push_back(p.log_likelihood);
    if (p.step == TRAINING_PROGRESS::TAKE) takes_seen.push_back(p.ok ? p.iteration : -1);
  };
  settings.accomp_on_speakers = 1;  // the player's; the rendered take had no orchestra to leak
  train_observation_model(request);
  EXPECT_EQ(settings.accomp_on_speakers, 1) << "the player's setting is put back";

  EXPECT_EQ(takes_seen, (std::vector<int>{1, 2, 3, 4, 5}));
  ASSERT_EQ(likelihood.size(), 5u);
  EXPECT_GT(likelihood[1], likelihood[0] + 10) << "the first trees learnt from the take";
  // Later rounds change little; they may not lose more than rounding.
  for (size_t i = 1; i < likelihood.size(); ++i)
    EXPECT_GE(likelihood[i], likelihood[i - 1] - 1e-4 * std::fabs(likelihood[i - 1])) << i;
  EXPECT_EQ(features.num_nodes, nodes_in_use) << "the models in use are put back";

  // The files read back: the trees write out as they were written, and the
  // quantiles keep the tiny energies of quiet tokens apart.
  ASSERT_TRUE(read_quant((out_ + "quant.dat").c_str()));
  ASSERT_TRUE(read_distributions((out_ + "distribution.dat").c_str()));
  std::set<float> energies(features.quantile[0], features.quantile[0] + NUM_QUANTILES);
  EXPECT_GT(energies.size(), 90u);
  ASSERT_TRUE(write_distributions((out_ + "again.dat").c_str()));
  EXPECT_EQ(read_text(out_ + "again.dat"), read_text(out_ + "distribution.dat"));
  EXPECT_NE(read_text(out_ + "counts.txt").find("feature 1\tsig marginal ent = "), std::string::npos);

  // The room of a rendered take: a spectrum of 512 shares.
  std::ifstream room(out_ + "background.dat");
  std::vector<double> bins;
  for (double v; room >> v;) bins.push_back(v);
  ASSERT_EQ(bins.size(), 512u);
  double total = 0;
  for (double v : bins) total += v;
  EXPECT_NEAR(total, 1.0, 1e-3);

  EXPECT_GT(aligned_within_50ms(), untrained);
}

TEST_F(RenderedTraining, FailuresStopWithTheirMessagesAndLeaveTheOldModels) {
  fs::create_directories(out_);
  write_text(out_ + "quant.dat", "old quantiles");
  write_text(out_ + "distribution.dat", "old trees");
  write_text(out_ + "background.dat", "old room");
  struct Case {
    const char* what;
    std::function<void()> list;
    std::string message;
  };
  const Case cases[] = {
      {"no list", [&] { fs::remove(list_); }, "couldn't open " + list_ + "\n"},
      {"101 takes", [&] { write_list(101, {}); }, "cannot train on 101 files\n"},
      {"no take aligns", [&] { write_list(2, {"chorale.007", "nobody/chorale.000"}); },
       "not enough successful files to train\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.list();
    TRAINING_REQUEST request;
    request.list_path = list_;
    request.out_dir = out_;
    request.background_path = out_ + "background.dat";
    EXPECT_EQ(stop_message([&] { train_observation_model(request); }), c.message);
    EXPECT_EQ(read_text(out_ + "quant.dat"), "old quantiles");
    EXPECT_EQ(read_text(out_ + "distribution.dat"), "old trees");
    EXPECT_EQ(read_text(out_ + "background.dat"), "old room");
    EXPECT_EQ(std::distance(fs::directory_iterator(out_), fs::directory_iterator{}), 3);
  }
}

TEST_F(RenderedTraining, VerifiedTakesShapeTheNoteLengths) {
  aligned_within_50ms();
  write_parse();
  PARSE_VALUES parse;
  ASSERT_EQ(read_parse_values_at(take_file("times"), &parse), 1);
  // A note the rendering's tempo curve held longer or shorter than written.
  int note = parse.firstnote;
  double nominal = 0, played = 0;
  for (; note < parse.lastnote; ++note) {
    nominal = nominal_length_tokens(note);
    played = parse.frames[static_cast<size_t>(note + 1 - parse.firstnote)] -
             parse.frames[static_cast<size_t>(note - parse.firstnote)];
    if (std::fabs(played - nominal) > 2) break;
  }
  ASSERT_LT(note, parse.lastnote) << "the take must differ from the nominal lengths";

  // A listed take that has no parse teaches nothing.
  ASSERT_TRUE(add_length_examples({"chorale.000", "chorale.009"}));
  EXPECT_EQ(read_text(length_examples_path()), "chorale.000\nchorale.009\n");
  // The prior counts as 0.3 of a performance with deviation a quarter of the nominal length.
  const double mean = (0.3 * nominal + played) / 1.3;
  const double var = (0.3 * 1.0625 * nominal * nominal + played * played) / 1.3 - mean * mean;
  EXPECT_NEAR(note_lengths.mean[note], mean, 1e-4);
  EXPECT_NEAR(note_lengths.dev[note], std::sqrt(var), 1e-3);

  // The next load of the piece for this player reads them again.
  ASSERT_EQ(read_piece((data_.root() + "scores/chorale/chorale").c_str(), take_folder().c_str()), 1);
  prepare_piece_listening();
  EXPECT_NEAR(note_lengths.mean[note], mean, 1e-4);
  ASSERT_EQ(read_piece((data_.root() + "scores/chorale/chorale").c_str(), ""), 1);
  prepare_piece_listening();
  EXPECT_NEAR(note_lengths.mean[note], nominal, 1e-4) << "no player: nominal lengths";
}

}  // namespace
