// Clique trees of the network's phrases: their shape, the messages an
// observation and a query cost, and the prior state a performance starts from.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "engine/prediction/propagation.h"
#include "engine/linalg/qf_ops.h"
#include "engine/score/positions.h"
#include "tests/prediction/network_helpers.h"
#include "tests/score/piece_helpers.h"

namespace {

std::string describe(const BELIEF_NODE* n) {
  return std::to_string(n->kind) + "@" + pos_string(n->position).c_str() + "#" +
         std::to_string(n->note);
}

// The cliques of a component, as text that does not depend on the build's
// state numbers or addresses.
std::string clique_signature(const COMPONENT& comp) {
  std::string text;
  for (const CLIQUE* c : comp.cliques) {
    text += "[";
    for (int i = 0; i < c->scope.members.num; ++i) text += describe(c->scope.members.node[i]) + " ";
    text += "] links";
    for (int i = 0; i < c->num_links; ++i) {
      auto at = std::find(comp.cliques.begin(), comp.cliques.end(), c->link[i].neighbour);
      text += " " + std::to_string(at - comp.cliques.begin());
    }
    text += "\n";
  }
  return text;
}

bool clique_holds(const CLIQUE* c, const BELIEF_NODE* n) {
  for (int i = 0; i < c->scope.members.num; ++i)
    if (c->scope.members.node[i] == n) return true;
  return false;
}

// A junction tree: connected, n - 1 links each way, every potential inside
// one clique, and the cliques holding any node forming one connected subtree.
void expect_junction_tree(const COMPONENT& comp, const char* what) {
  int links = 0;
  for (const CLIQUE* c : comp.cliques) links += c->num_links;
  EXPECT_EQ(links, 2 * (static_cast<int>(comp.cliques.size()) - 1)) << what;
  for (const POTENTIAL* p : comp.net.potential) {
    bool housed = std::any_of(comp.cliques.begin(), comp.cliques.end(), [&](const CLIQUE* c) {
      for (int i = 0; i < p->num; ++i)
        if (!clique_holds(c, p->node[i])) return false;
      return true;
    });
    EXPECT_TRUE(housed) << what;
  }
  for (const BELIEF_NODE* n : comp.net.node) {
    ASSERT_TRUE(clique_holds(n->clique, n)) << what;
    std::set<const CLIQUE*> reached;
    std::function<void(const CLIQUE*)> walk = [&](const CLIQUE* c) {
      reached.insert(c);
      for (int i = 0; i < c->num_links; ++i)
        if (!reached.count(c->link[i].neighbour) && clique_holds(c->link[i].neighbour, n))
          walk(c->link[i].neighbour);
    };
    walk(n->clique);
    int holding =
        static_cast<int>(std::count_if(comp.cliques.begin(), comp.cliques.end(),
                                       [&](const CLIQUE* c) { return clique_holds(c, n); }));
    EXPECT_EQ(static_cast<int>(reached.size()), holding) << what << " " << describe(n);
  }
}

TEST(CliqueTree, AnyPieceGivesTheSameJunctionTreeEveryTime) {
  for (const char* tag : {"sonatina", "minuet", "barcarolle"}) {
    belief_network_reset();
    load_network(fixture_piece(tag));
    std::vector<std::string> first;
    for (int c = 0; c < belief_network.num_components; ++c) {
      expect_junction_tree(belief_network.component[c], tag);
      first.push_back(clique_signature(belief_network.component[c]));
    }
    hear_solo(1, 3.0f);
    const TIME_LAW heard = accomp_law(score.num_accomp - 1);
    // A rebuild reuses the trees' heap forms; it must give the same answers.
    load_network(fixture_piece(tag));
    for (int c = 0; c < belief_network.num_components; ++c)
      EXPECT_EQ(clique_signature(belief_network.component[c]), first[c]) << tag;
    hear_solo(1, 3.0f);
    EXPECT_EQ(accomp_law(score.num_accomp - 1).mean, heard.mean) << tag;
    EXPECT_EQ(accomp_law(score.num_accomp - 1).variance, heard.variance) << tag;
  }
}

TEST(CliqueTree, APhraseOfOneStartAndItsObservationIsOneClique) {
  TempDir dir;
  belief_network_reset();
  ASSERT_EQ(
      read_piece_for_prediction(
          write_small_piece(dir, {{"0/1", "1/4", "1/2"}, {"1/4", "1/2"}, "cue\t1+1/4\n"}).c_str()),
      1);
  ASSERT_EQ(add_composite_graph_xchg(belief_network.trained), 1);
  COMPONENT& phrase = belief_network.component[0];
  ASSERT_EQ(phrase.net.node.size(), 2u);
  belief_network.messages_sent = 0;
  build_clique_tree(&phrase);
  EXPECT_EQ(phrase.cliques.size(), 1u);
  EXPECT_EQ(phrase.cliques[0]->num_links, 0);
  EXPECT_EQ(belief_network.messages_sent, 0);
}

// Every form of a component's tree, copied out of the working forms.
std::vector<QF> working_forms(const COMPONENT& comp) {
  std::vector<QF> forms;
  for (const CLIQUE* c : comp.cliques) forms.push_back(QFcopy_heap(c->scope.members.form));
  for (const CLIQUE_SCOPE* s : comp.separators) forms.push_back(QFcopy_heap(s->members.form));
  return forms;
}

bool identical(MATRIX a, MATRIX b) {
  if (a.rows != b.rows || a.cols != b.cols) return false;
  for (int i = 0; i < a.rows; ++i)
    for (int j = 0; j < a.cols; ++j)
      if (a.el[i][j] != b.el[i][j]) return false;
  return true;
}

TEST(CliqueTree, RecallRestoresExactlyTheSavedPrior) {
  belief_network_reset();
  load_network(fixture_piece("minuet"));
  COMPONENT& comp = belief_network.component[0];
  std::vector<QF> prior = working_forms(comp);
  hear_solo(0, 1.0f);
  hear_solo(3, 2.1f);
  hear_accomp(1, 1.6f);
  accomp_law(score.num_accomp - 1);
  recall_belief_state(&comp);
  std::vector<QF> recalled = working_forms(comp);
  ASSERT_EQ(recalled.size(), prior.size());
  for (size_t i = 0; i < prior.size(); ++i) {
    EXPECT_TRUE(identical(prior[i].m, recalled[i].m)) << i;
    EXPECT_TRUE(identical(prior[i].S, recalled[i].S)) << i;
    EXPECT_TRUE(identical(prior[i].cov, recalled[i].cov)) << i;
    EXPECT_TRUE(identical(prior[i].inf, recalled[i].inf)) << i;
    EXPECT_TRUE(identical(prior[i].null, recalled[i].null)) << i;
  }
  for (const CLIQUE* c : comp.cliques)
    for (int i = 0; i < c->num_links; ++i) EXPECT_EQ(c->link[i].out_of_date, 0);
}

TEST(CliqueTree, LazyQueriesSendEachMessageOnceAndAgreeWithEquilibrium) {
  TempDir dir;
  std::vector<std::string> solo, accomp;
  for (int i = 0; i < 24; ++i) solo.push_back(std::to_string(i) + "/8");
  for (int i = 1; i < 24; i += 3) accomp.push_back(std::to_string(i) + "/8");
  SMALL_PIECE piece{solo, accomp};
  piece.measures = 5;
  load_small_piece(dir, piece);
  COMPONENT& comp = belief_network.component[0];

  enter_observation(belief_network.solo_node[2].obs, 10.0);
  enter_observation(belief_network.solo_node[9].obs, 12.1);
  BELIEF_NODE* far = belief_network.accomp_node[score.num_accomp - 1].obs;
  collect(far->clique, nullptr);
  int sent = 0;
  for (const CLIQUE* c : comp.cliques)
    for (int i = 0; i < c->num_links; ++i) {
      EXPECT_LE(c->link[i].messages, 1);
      sent += c->link[i].messages;
    }
  EXPECT_GT(sent, 0);
  QF lazy = QFcomplete(node_marginal(far));
  double lazy_mean = lazy.m.el[0][0], lazy_variance = lazy.cov.el[0][0];

  // Querying where the last observation went costs nothing more.
  enter_observation(belief_network.solo_node[20].obs, 15.0);
  int64_t before = belief_network.messages_sent;
  collect(belief_network.solo_node[20].obs->clique, nullptr);
  EXPECT_EQ(belief_network.messages_sent, before);

  // The same evidence brought to full equilibrium gives the same answer.
  recall_belief_state(&comp);
  enter_observation(belief_network.solo_node[2].obs, 10.0);
  enter_observation(belief_network.solo_node[9].obs, 12.1);
  equilibrium(comp.root);
  QF full = QFcomplete(node_marginal(far));
  EXPECT_NEAR(full.m.el[0][0], lazy_mean, 1e-9);
  EXPECT_NEAR(full.cov.el[0][0], lazy_variance, 1e-9);
  // The soloist took 2.1 s for what the score gives 1.75 s: the prediction
  // leans from the written tempo toward the soloist's.
  EXPECT_GT(lazy_mean, 12.1 + 13.0 / 8 * 2.0);
  EXPECT_LT(lazy_mean, 12.1 + 13.0 / 8 * 2.4);
  reset_matrix_buff();
}

// A performance alternates observations and queries, each query ahead of or
// behind the evidence; marking stale messages stops where they are already
// stale, so every answer must still be the one full equilibrium gives.
TEST(CliqueTree, InterleavedObservationsAndQueriesAgreeWithEquilibrium) {
  TempDir dir;
  std::vector<std::string> solo, accomp;
  for (int i = 0; i < 40; ++i) solo.push_back(std::to_string(i) + "/8");
  for (int i = 1; i < 40; i += 3) accomp.push_back(std::to_string(i) + "/8");
  SMALL_PIECE piece{solo, accomp};
  piece.measures = 6;
  load_small_piece(dir, piece);
  COMPONENT& comp = belief_network.component[0];
  struct Step {
    int solo;      // entered at `secs`
    double secs;
    int query;     // then the accompaniment note asked about
  } steps[] = {{3, 1.0, 5}, {4, 1.26, 2}, {10, 2.9, 13}, {11, 3.2, 0}, {30, 8.0, 11}, {12, 3.5, 12}};

  std::vector<std::pair<double, double>> expected;
  for (size_t n = 1; n <= std::size(steps); ++n) {
    recall_belief_state(&comp);
    for (size_t i = 0; i < n; ++i) enter_observation(belief_network.solo_node[steps[i].solo].obs, steps[i].secs);
    equilibrium(comp.root);
    QF law = QFcomplete(node_marginal(belief_network.accomp_node[steps[n - 1].query].obs));
    expected.emplace_back(law.m.el[0][0], law.cov.el[0][0]);
    reset_matrix_buff();
  }
  recall_belief_state(&comp);
  for (size_t n = 0; n < std::size(steps); ++n) {
    enter_observation(belief_network.solo_node[steps[n].solo].obs, steps[n].secs);
    BELIEF_NODE* asked = belief_network.accomp_node[steps[n].query].obs;
    collect(asked->clique, nullptr);
    QF law = QFcomplete(node_marginal(asked));
    EXPECT_NEAR(law.m.el[0][0], expected[n].first, 1e-9) << "step " << n;
    EXPECT_NEAR(law.cov.el[0][0], expected[n].second, 1e-9) << "step " << n;
    reset_matrix_buff();
  }
}

}  // namespace
