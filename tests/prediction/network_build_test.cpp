// The belief network of a piece: what an untrained network predicts, who
// leads, which laws the build takes from a trained model, and the phrases.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/prediction/backbone.h"
#include "engine/prediction/propagation.h"
#include "engine/linalg/qf_io.h"
#include "engine/linalg/qf_ops.h"
#include "engine/score/tempo.h"
#include "tests/prediction/network_helpers.h"
#include "tests/score/piece_helpers.h"

namespace {

constexpr double TOKEN_VARIANCE = (256.0 / 8000.0) * (256.0 / 8000.0);

TEST(BeliefNetwork, TwoEventChainPredictsTheNextOnsetInClosedForm) {
  TempDir dir;
  load_small_piece(dir, {{"0/1", "1/4"}, {"1/4"}});
  const double T = 2.0, l = 0.25;

  // Before anything is heard the time of the phrase is unknown: the
  // orchestra is told to play on at rate 1.
  const RECALC unheard = recalc(0, 0);
  EXPECT_EQ(unheard.accomp, 0);
  EXPECT_TRUE(std::isinf(unheard.target_secs));
  EXPECT_TRUE(std::isinf(score.accomp[0].target_time));

  const RECALC heard = hear_solo(0, 10.0f);
  // t1 = t0 + l v0 + u0 with v0 ~ N(T, (T/4)^4), u0 ~ N(0, 0.04 T l), and
  // t0 known through the solo observation's noise.
  const double solo_noise = TOKEN_VARIANCE * score.solo[0].obs_var_scale;
  const double onset_variance = solo_noise + l * l * std::pow(T / 4, 4) + 0.04 * T * l;
  TIME_LAW law = accomp_law(0);
  EXPECT_NEAR(law.mean, 10.0 + l * T, 1e-6);
  EXPECT_NEAR(law.variance, onset_variance + 5.0, 1e-6);
  EXPECT_NEAR(score.accomp[0].target_time, 10.5, 1e-5);
  EXPECT_EQ(heard.target_secs, score.accomp[0].target_time);

  QF state = QFcomplete(node_marginal(belief_network.accomp_node[0].bbone));
  EXPECT_NEAR(state.m.el[1][0], T, 1e-9);  // the written tempo, never 0
  EXPECT_NEAR(state.cov.el[0][0], onset_variance, 1e-6);
  EXPECT_NEAR(state.cov.el[1][1], std::pow(T / 4, 4) + 0.01 * T * l, 1e-6);
}

TEST(BeliefNetwork, UntrainedLawsTakeTheTempoSettingInForce) {
  belief_network_reset();
  load_network(fixture_piece("sonatina"));
  ASSERT_EQ(score.meastime, 0.0f);  // the loader leaves it unset
  int checked = 0;
  for (BELIEF_NODE* n : belief_network.whole.node) {
    if (n->kind != BBONE_PHRASE_START_NODE && n->kind != BBONE_XCHG_NODE) continue;
    const BBONE_EVENT* e = nullptr;
    for (int k = 0; k < belief_network.backbone.num; ++k)
      if (rat_cmp(belief_network.backbone.event[k].position, n->position) == 0)
        e = &belief_network.backbone.event[k];
    ASSERT_NE(e, nullptr);
    float T = e->has_tempo_setting ? e->tempo_setting : tempo_at(n->position);
    EXPECT_NEAR(n->distribution->m.el[1][0], T, 1e-6) << n->tag;
    EXPECT_NEAR(n->default_law.m.el[1][0], tempo_at(n->position), 1e-6) << n->tag;
    ++checked;
  }
  EXPECT_GE(checked, 5);
}

struct LeadCase {
  const char* name;
  std::vector<BBONE_EVENT> entries;  // cue, axchg, sxchg, solo_note set
  std::vector<int> leads;
};

BBONE_EVENT entry(int cue, int axchg, int sxchg, bool solo = true) {
  BBONE_EVENT e;
  e.cue = cue;
  e.axchg = axchg;
  e.sxchg = sxchg;
  e.solo_note = solo ? 0 : -1;
  return e;
}

TEST(BeliefNetwork, AccompanimentLeadsFromItsExchangeOrCueToTheSoloistsNext) {
  const std::vector<LeadCase> cases = {
      {"exchanges",
       {entry(0, 0, 0), entry(0, 1, 0, false), entry(0, 0, 0), entry(0, 0, 1), entry(0, 0, 0)},
       {0, 1, 1, 0, 0}},
      {"cues", {entry(2, 0, 0), entry(0, 0, 0), entry(1, 0, 0), entry(0, 0, 0)}, {1, 1, 0, 0}},
      {"exchange on a solo note leads from the next entry",
       {entry(0, 1, 0), entry(0, 0, 0, false)},
       {0, 1}},
  };
  for (const LeadCase& c : cases) {
    BBONE_LIST& list = belief_network.backbone;
    list.num = 0;
    for (const BBONE_EVENT& e : c.entries) list.event[list.num++] = e;
    set_accomp_lead(&list);
    for (int k = 0; k < list.num; ++k)
      EXPECT_EQ(list.event[k].accomp_lead, c.leads[k]) << c.name << " entry " << k;
  }
  BBONE_LIST& list = belief_network.backbone;
  list.num = 1;
  list.event[0] = entry(1, 1, 0);
  EXPECT_NE(stop_message([&] { set_accomp_lead(&list); }).find("place ="), std::string::npos);
}

TEST(BeliefNetwork, WhileTheAccompanimentLeadsOnlyItsNotesMoveThePrediction) {
  TempDir dir;
  // The orchestra takes over at the second beat and leads from the third.
  load_small_piece(
      dir, {{"0/1", "1/4", "1/2", "3/4"}, {"0/1", "1/4", "1/2", "3/4"}, "xchg_to_accomp\t1+1/4\n"});
  hear_solo(0, 10.0f);
  const double before = accomp_law(3).mean;
  hear_solo(2, 30.0f);  // wildly off: a solo note while the orchestra leads
  EXPECT_NEAR(accomp_law(3).mean, before, 1e-9);
  // A played accompaniment note is nearly exact (variance 0.001) and pins
  // its onset, where an unheard one would hardly count.
  hear_accomp(2, 11.3f);
  collect(belief_network.accomp_node[2].bbone->clique, nullptr);
  QF onset = QFcomplete(node_marginal(belief_network.accomp_node[2].bbone));
  EXPECT_NEAR(onset.m.el[0][0], 11.3, 0.01);
  EXPECT_LT(onset.cov.el[0][0], 0.001);
  EXPECT_GT(accomp_law(3).mean, before + 0.2);
}

TEST(BeliefNetwork, ASoloRestIsObservedWithoutInformation) {
  TempDir dir;
  load_small_piece(dir, {{"0/1", "1/4"}, {"0/1", "1/4", "3/8", "1/2"}});
  const int rest = score.num_solo - 1;  // the silence after the last note
  ASSERT_TRUE(std::isinf(score.solo[rest].obs_var_scale));
  hear_solo(0, 10.0f);
  const TIME_LAW before = accomp_law(3);
  hear_solo(rest, 50.0f);
  EXPECT_NEAR(accomp_law(3).mean, before.mean, 1e-9);
  EXPECT_NEAR(accomp_law(3).variance, before.variance, 1e-9);
}

// A trained law that no default equals, by kind.
QF trained_law(int kind) {
  MATRIX m = Mzeros(2, 1);
  m.el[1][0] = 3.25;
  MATRIX C = Mzeros(2, 2);
  C.el[0][0] = 0.1;
  C.el[1][1] = 0.2;
  switch (kind) {
    case BBONE_PHRASE_START_NODE:
      return QFpair_unif_time(3.25, 0.5);
    case BBONE_UPDATE_NODE:
      return QFpair(0.0123, 0.0045);
    default:
      return QFmv(m, C);
  }
}

bool same_law(QF a, QF b) {
  a = QFcomplete(a);
  b = QFcomplete(b);
  // The text format keeps six decimals.
  return Mcompare(a.m, b.m) < 1e-6 && Mcompare(a.S, b.S) < 1e-6 && a.inf.cols == b.inf.cols;
}

// Writes the trainable nodes' tags in `order` (indices among the trainable
// nodes; -1 a tag no node carries) with trained laws.
std::string write_model(const TempDir& dir, const std::vector<int>& order) {
  std::vector<BELIEF_NODE*> trainable;
  for (BELIEF_NODE* n : belief_network.whole.node)
    if (n->trainable) trainable.push_back(n);
  std::string path = dir.file("model.bnt");
  FILE* f = std::fopen(path.c_str(), "w");
  for (int i : order) {
    std::fprintf(f, "tag = %s\n", i < 0 ? "bbone_update_99+0/1" : trainable[i]->tag);
    QFwrite(trained_law(i < 0 ? BBONE_UPDATE_NODE : trainable[i]->kind), f);
  }
  std::fclose(f);
  reset_matrix_buff();
  return path;
}

struct TrainedCase {
  const char* name;
  std::string tch;
  std::vector<int> order;    // which trainable nodes the model holds, in file order
  std::vector<int> trained;  // per trainable node: 1 when its trained law is used
  const char* logged;
};

TEST(BeliefNetwork, TrainedLawsReplaceDefaultsOnlyWhereTheyFitTheScore) {
  // Trainable nodes in order: the phrase start, updates at 1/4, 1/2 and 5/8
  // (the accompaniment's release), the soloist's exchange at 3/4, and the
  // update into the closing rest.
  const std::string plain = "0/1\t1/4 = 120\n";
  const std::string fixed = "1+0/1\t0/1\t1/4 = 120\t1\n";
  const std::vector<TrainedCase> cases = {
      {"every law trained", plain, {0, 1, 2, 3, 4, 5}, {1, 1, 1, 1, 1, 1}, ""},
      {"a fixed tempo setting keeps the default",
       fixed,
       {0, 1, 2, 3, 4, 5},
       {0, 1, 1, 1, 1, 1},
       ""},
      {"laws out of score order are not trusted",
       plain,
       {0, 2, 1, 3, 4, 5},
       {1, 0, 0, 0, 1, 1},
       "appears to be change in score --- not using trained model for bbone_update_1+1/4"},
      {"a law for no node is ignored", plain, {0, 1, 2, 3, 4, 5, -1}, {1, 1, 1, 1, 1, 1}, ""},
      {"a missing law keeps the default",
       plain,
       {0, 1, 3, 4, 5},
       {1, 1, 0, 0, 1, 1},
       "substituting for bbone_update_1+1/2"},
  };
  for (const TrainedCase& c : cases) {
    TempDir dir;
    SMALL_PIECE piece({"0/1", "1/4", "1/2", "3/4"}, {"1/2"}, "xchg_to_solo\t1+3/4\n");
    piece.tch = c.tch;
    load_small_piece(dir, piece);
    ASSERT_TRUE(read_bnt(write_model(dir, c.order).c_str(), &belief_network.trained)) << c.name;
    log_capture_begin();
    ASSERT_EQ(add_composite_graph_xchg(belief_network.trained), 1);
    std::string log = log_capture_text();
    log_capture_end();
    EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << "\n" << log;
    size_t t = 0;
    for (BELIEF_NODE* n : belief_network.whole.node) {
      if (!n->trainable) continue;
      ASSERT_LT(t, c.trained.size()) << c.name;
      EXPECT_EQ(same_law(*n->distribution, trained_law(n->kind)), c.trained[t] == 1)
          << c.name << " " << n->tag;
      ++t;
    }
    EXPECT_EQ(t, c.trained.size()) << c.name;
  }
  // The tempo editor's lookups read the last model's phrase-start law.
  float tempo = 0;
  EXPECT_TRUE(trained_tempo_at(belief_network.trained, "1+0/1", &tempo));
  EXPECT_FLOAT_EQ(tempo, 3.25f);
  EXPECT_TRUE(trained_tempo_of(belief_network.trained, BBONE_PHRASE_START_NODE, RAT{0, 1}, &tempo));
  EXPECT_FALSE(trained_tempo_at(belief_network.trained, "9+0/1", &tempo));
}

TEST(BeliefNetwork, APieceLoadTakesThePlayersModelBeforeTheOrchestras) {
  TempDir dir;
  const std::string stem = write_small_piece(dir, SMALL_PIECE({"0/1", "1/4"}, {"1/4"}));
  const std::string player = dir.path() + "anna/";
  std::filesystem::create_directories(player);
  auto model_with = [](const std::string& path, int entries) {
    FILE* f = std::fopen(path.c_str(), "w");
    for (int i = 0; i < entries; ++i) {
      std::fprintf(f, "tag = bbone_update_1+%d/4\n", i);
      QFwrite(QFpair(0.01, 0.01), f);
    }
    std::fclose(f);
  };
  ASSERT_EQ(read_piece_for_prediction(stem.c_str(), player.c_str()), 1);
  EXPECT_EQ(belief_network.trained.count(), 0);
  model_with(dir.path() + "small/small_accomp_only.bnt", 1);
  ASSERT_EQ(read_piece_for_prediction(stem.c_str(), player.c_str()), 1);
  EXPECT_EQ(belief_network.trained.count(), 1);
  model_with(player + "small_accomp+solo_train.bnt", 2);
  ASSERT_EQ(read_piece_for_prediction(stem.c_str(), player.c_str()), 1);
  EXPECT_EQ(belief_network.trained.count(), 2);
  reset_matrix_buff();
}

TEST(BeliefNetwork, ModelFilesThatDoNotReadLeaveNoLaws) {
  TempDir dir;
  TRAINED_MODEL model;
  EXPECT_FALSE(read_bnt(dir.file("absent.bnt").c_str(), &model));
  write_text(dir.file("cut.bnt"), "tag = bbone_update_1+1/4\nm\n");
  EXPECT_FALSE(read_bnt(dir.file("cut.bnt").c_str(), &model));
  EXPECT_EQ(model.count(), 0);
}

struct PhraseCase {
  const char* piece;
  int components;
};

TEST(BeliefNetwork, EveryPhraseStartOpensAComponent) {
  const std::vector<PhraseCase> cases = {{"minuet", 1}, {"sonatina", 3}, {"barcarolle", 1}};
  for (const PhraseCase& c : cases) {
    belief_network_reset();
    load_network(fixture_piece(c.piece));
    EXPECT_EQ(belief_network.num_components, c.components) << c.piece;
    for (int k = 0; k < belief_network.num_components; ++k) {
      const BELIEF_NODE* first = belief_network.component[k].net.node[0];
      EXPECT_EQ(first->kind, BBONE_PHRASE_START_NODE) << c.piece << " component " << k;
    }
  }
  // An accompaniment that starts before the soloist opens the first phrase.
  TempDir dir;
  load_small_piece(dir, {{"1/4", "1/2"}, {"0/1", "1/2"}});
  EXPECT_EQ(belief_network.accomp_node[0].bbone->kind, BBONE_PHRASE_START_NODE);
  EXPECT_EQ(belief_network.num_components, 1);
}

// A load builds over the last piece's network: none of its nodes or cue
// points may outlive it, where a note index of the new piece could find them.
TEST(BeliefNetwork, ANewPieceKeepsNoNodeOrCuePointOfTheLastOne) {
  belief_network_reset();
  load_network(fixture_piece("sonatina"));
  const int last_solo = score.num_solo, last_accomp = score.num_accomp;
  ASSERT_GT(belief_network.num_cue_points, 0);
  ASSERT_NE(belief_network.solo_node[last_solo - 1].obs, nullptr);

  TempDir dir;
  load_small_piece(dir, {{"1/4", "1/2"}, {"0/1", "1/2"}});
  ASSERT_LT(score.num_solo, last_solo);
  int cues = 0;
  for (int s = 0; s < score.num_solo; ++s) cues += score.solo[s].cue ? 1 : 0;
  EXPECT_EQ(belief_network.num_cue_points, cues);
  for (int s = 0; s < last_solo; ++s)
    EXPECT_EQ(belief_network.solo_node[s].obs != nullptr, s < score.num_solo) << "solo " << s;
  for (int a = 0; a < last_accomp; ++a)
    EXPECT_EQ(belief_network.accomp_node[a].bbone != nullptr, a < score.num_accomp) << "accomp " << a;

  belief_network_reset();
  EXPECT_EQ(belief_network.solo_node[0].obs, nullptr);
  EXPECT_EQ(belief_network.accomp_node[0].bbone, nullptr);
}

}  // namespace
