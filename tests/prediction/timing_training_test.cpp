// Training the timing model: what it learns from takes and from the
// orchestra's own recording, which takes it learns from, and what it leaves
// alone.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/prediction/propagation.h"
#include "engine/linalg/qf_ops.h"
#include "engine/prediction/timing_ops.h"
#include "engine/prediction/timing_training.h"
#include "engine/prediction/training_examples.h"
#include "tests/prediction/network_helpers.h"

namespace {

namespace fs = std::filesystem;

// Eight quarter notes together at 2 s per whole note, the fourth held a
// second longer than written, as at the end of a chorale's phrase.
const std::vector<std::string> QUARTERS = {"0/1", "1/4", "1/2", "3/4", "1/1", "5/4", "3/2", "7/4"};
constexpr int HELD = 3;          // the held note
constexpr double HOLD_SECS = 1;  // added to its written half second

double played_at(int note) { return 1.0 + 0.5 * note + (note > HELD ? HOLD_SECS : 0); }

struct PLAYER_PIECE {
  TempDir dir;
  std::string stem;
  std::string player;  // the player's piece folder

  explicit PLAYER_PIECE(const SMALL_PIECE& piece) {
    belief_network_reset();
    stem = write_small_piece(dir, piece);
    player = dir.path() + "anna/";
    fs::create_directories(player);
    load();
  }
  // Loads the piece for the player (and the model it has), network built.
  void load() {
    belief_queue_reset();
    ASSERT_EQ(read_piece_for_prediction(stem.c_str(), player.c_str()), 1) << score.failure;
    ASSERT_EQ(add_composite_graph_xchg(belief_network.trained), 1);
    build_trees_in_range(RAT{-1000, 1}, RAT{1000, 1});
    recall_all_belief_states();
  }
  std::string model() const { return player + "small_accomp+solo_train.bnt"; }
  std::string accomp_model() const { return dir.path() + "small/small_accomp_only.bnt"; }
  void list(const std::string& names) const { write_text(player + "small.bex", names); }
  // A take of solo notes `first` to `last`, played `shift` seconds off and
  // `stretch` times slower than played_at.
  void take(const std::string& name, int first, int last, double shift = 0, double stretch = 1) const {
    std::string text;
    for (int s = first; s <= last; ++s)
      text += std::string(score.solo[s].name) + " " + std::to_string(stretch * played_at(s) + shift) + "\n";
    write_text(player + name + ".atm", text);
  }
  void orchestra() const {
    std::string text;
    for (int a = 0; a < score.num_accomp; ++a)
      text += std::string(score.accomp[a].name) + " " + std::to_string(played_at(a)) + "\n";
    write_text(stem + ".atm", text);
  }
};

// How far from its played time the network expects the note after the hold,
// having heard the soloist up to the held note.
double miss_after_hold_ms() {
  for (int s = 0; s <= HELD; ++s) hear_solo(s, static_cast<float>(played_at(s)));
  const TIME_LAW law = accomp_law(HELD + 1);
  return 1000 * std::fabs(law.mean - played_at(HELD + 1));
}

struct LAW_MEANS {
  std::string tag;
  double time, tempo;
  int unconstrained;
};

std::vector<LAW_MEANS> laws_in(const std::string& path) {
  TRAINED_MODEL model;
  EXPECT_TRUE(read_bnt(path.c_str(), &model)) << path;
  std::vector<LAW_MEANS> laws;
  for (int i = 0; i < model.count(); ++i) {
    QF law = QFcomplete(model.law[i]);
    laws.push_back({model.tag[i], law.m.el[0][0], law.m.el[1][0], law.inf.cols});
  }
  return laws;
}

TEST(TimingTraining, EveryWayOfTrainingLearnsAHeldNote) {
  struct Case {
    const char* name;
    TIMING_TRAINING_REPORT (*train)(std::atomic<float>* progress);
    double within_ms;
  };
  // A single step from the written tempo goes most of the way; five go all.
  const Case cases[] = {
      {"retrain on two takes", [](std::atomic<float>* p) { return retrain_timing_model(p); }, 50},
      {"one step on the last take",
       [](std::atomic<float>* p) { return train_on_last_take(WHOLE_PIECE_FROM, WHOLE_PIECE_TO, p); }, 150},
      {"the orchestra's own recording", [](std::atomic<float>* p) { return train_accompaniment(p); }, 50},
  };
  for (const Case& c : cases) {
    PLAYER_PIECE piece(SMALL_PIECE(QUARTERS, QUARTERS));
    piece.list("small.000\nsmall.001\n");
    piece.take("small.000", 0, 7, -0.01);
    piece.take("small.001", 0, 7, 0.01);
    piece.orchestra();
    // Untrained, the orchestra expects the written tempo and comes a second early.
    EXPECT_GT(miss_after_hold_ms(), 300) << c.name;

    std::atomic<float> progress{-1};  // the caller's counter, reaching 1 at the end
    const TIMING_TRAINING_REPORT report = c.train(&progress);
    ASSERT_TRUE(report.trained) << c.name;
    EXPECT_EQ(progress.load(), 1.0f) << c.name;
    piece.load();
    EXPECT_LT(miss_after_hold_ms(), c.within_ms) << c.name;
  }
}

TEST(TimingTraining, EachSoloNoteLearnsFromItsThreeMostRecentTakes) {
  PLAYER_PIECE piece(SMALL_PIECE(QUARTERS, QUARTERS));
  // Listed oldest first. t2 was stopped after the first half (the notes it
  // never reached are written with time 0), so t1 still teaches the second;
  // t0 has nothing left to teach; t5 was never aligned.
  piece.list("t0\nt1\nt2\nt3\nt4\nt5\n");
  for (const char* name : {"t0", "t1", "t3", "t4"}) piece.take(name, 0, 7);
  piece.take("t2", 0, 3);
  std::string unplaced;
  for (int s = 4; s < 8; ++s) unplaced += std::string(score.solo[s].name) + "\t 0.000\n";
  write_text(piece.player + "t2.atm", read_text(piece.player + "t2.atm") + unplaced);
  log_capture_begin();
  const TRAINING_EXAMPLES used = select_training_takes();
  const std::string log = log_capture_text();
  log_capture_end();
  EXPECT_EQ(used.take, (std::vector<std::string>{"t4", "t3", "t2", "t1"}));
  EXPECT_EQ(used.example[2].count(), 4);
  EXPECT_NE(log.find("training on t1"), std::string::npos) << log;
  EXPECT_EQ(log.find("training on t0"), std::string::npos) << log;

  fs::remove(piece.player + "small.bex");
  log_capture_begin();
  EXPECT_TRUE(select_training_takes().example.empty());
  EXPECT_NE(std::string(log_capture_text()).find("couldn't open"), std::string::npos);
  log_capture_end();
}

TEST(TimingTraining, OnlyWhatTheTakesReachIsTrained) {
  // A cue at the second measure opens a second phrase, which no take reaches.
  PLAYER_PIECE piece(SMALL_PIECE(QUARTERS, QUARTERS, "cue\t2+0/1\n"));
  ASSERT_EQ(belief_network.num_components, 2);
  std::vector<LAW_MEANS> before;
  for (int c = 0; c < 2; ++c)
    for (BELIEF_NODE* n : belief_network.component[c].net.node)
      if (n->trainable) {
        QF law = QFcomplete(*n->distribution);
        before.push_back({n->tag, law.m.el[0][0], law.m.el[1][0], law.inf.cols});
      }
  reset_matrix_buff();
  piece.list("small.000\n");
  piece.take("small.000", 0, HELD, 0, 1.2);

  // One iteration: the laws are the posterior means after one E-step from
  // the laws the network started with, and the log shows one iteration.
  EXAMPLE example;
  ASSERT_TRUE(read_data_observation((piece.player + "small.000.atm").c_str(), &example));
  COMPONENT& first = belief_network.component[0];
  recall_belief_state(&first);
  enter_example(&first, example);
  equilibrium(first.root);
  std::vector<LAW_MEANS> posterior;
  for (BELIEF_NODE* n : first.net.node)
    if (n->trainable) {
      QF law = QFcomplete(node_marginal(n));
      posterior.push_back({n->tag, law.m.el[0][0], law.m.el[1][0], 0});
    }
  reset_matrix_buff();

  log_capture_begin();
  const TIMING_TRAINING_REPORT report = train_on_last_take(WHOLE_PIECE_FROM, WHOLE_PIECE_TO);
  const std::string log = log_capture_text();
  log_capture_end();
  ASSERT_TRUE(report.trained);
  EXPECT_EQ(report.phrases_trained, 1);
  EXPECT_EQ(report.phrases_skipped, 1);
  EXPECT_NE(log.find("iter = 0 (out of 1)"), std::string::npos) << log;
  EXPECT_EQ(log.find("iter = 1"), std::string::npos) << log;
  EXPECT_NE(log.find("skipping training phrase 1\n"), std::string::npos) << log;

  const std::vector<LAW_MEANS> written = laws_in(piece.model());
  ASSERT_EQ(written.size(), before.size());
  for (size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(written[i].tag, before[i].tag);
    if (i < posterior.size()) {
      // The phrase start's time stays unconstrained: only its tempo is learnt.
      if (written[i].unconstrained == 0) {
        EXPECT_NEAR(written[i].time, posterior[i].time, 1e-5) << written[i].tag;
      }
      EXPECT_NEAR(written[i].tempo, posterior[i].tempo, 1e-5) << written[i].tag;
    } else {
      EXPECT_NEAR(written[i].time, before[i].time, 1e-6) << written[i].tag;
      EXPECT_NEAR(written[i].tempo, before[i].tempo, 1e-6) << written[i].tag;
    }
    if (written[i].tag.rfind("bbone_phrase_start", 0) == 0) {
      EXPECT_EQ(written[i].unconstrained, 1) << written[i].tag;
    }
  }
  // The first phrase learnt the slower tempo; the second kept the written one.
  EXPECT_NEAR(before[0].tempo, 2.0, 1e-6);
  EXPECT_GT(written[0].tempo, 2.1) << written[0].tag;
}

TEST(TimingTraining, WithNothingToLearnFromTheModelFileStaysAsItWas) {
  PLAYER_PIECE piece(SMALL_PIECE(QUARTERS, QUARTERS));
  write_text(piece.model(), "the model trained before\n");
  piece.list("");
  log_capture_begin();
  EXPECT_FALSE(retrain_timing_model().trained);
  EXPECT_NE(std::string(log_capture_text()).find("can't train with no examples"), std::string::npos);
  log_capture_end();
  EXPECT_EQ(read_text(piece.model()), "the model trained before\n");
}

TEST(TimingTraining, BadTrainingDataStopsWithItsMessage) {
  struct Case {
    const char* name;
    void (*prepare)(const PLAYER_PIECE&);
    TIMING_TRAINING_REPORT (*train)();
    const char* message;
  };
  const Case cases[] = {
      {"a take list that leads out of the folder",
       [](const PLAYER_PIECE& p) { p.list("small.000 ../../elsewhere\n"); },
       [] { return retrain_timing_model(); }, "malformed take list"},
      {"an orchestra note at time 0",
       [](const PLAYER_PIECE& p) {
         p.orchestra();
         write_text(p.stem + ".atm", read_text(p.stem + ".atm") + score.accomp[7].name + " 0\n");
       },
       [] { return train_accompaniment(); }, " 0 value at "},
      {"no orchestra note times", [](const PLAYER_PIECE&) {}, [] { return train_accompaniment(); },
       "couldn't read"},
      {"a model file that cannot be put in place",
       [](const PLAYER_PIECE& p) {
         p.list("small.000\n");
         p.take("small.000", 0, 7);
         fs::create_directories(p.model() + "/in-the-way");
       },
       [] { return retrain_timing_model(); }, "couldn't write"},
  };
  for (const Case& c : cases) {
    PLAYER_PIECE piece(SMALL_PIECE(QUARTERS, QUARTERS));
    c.prepare(piece);
    const std::string stopped = stop_message([&] { c.train(); });
    EXPECT_NE(stopped.find(c.message), std::string::npos) << c.name << ": " << stopped;
    // Nothing half-written is left beside the models.
    for (const auto& entry : fs::directory_iterator(piece.player))
      EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << c.name;
  }
}

}  // namespace
