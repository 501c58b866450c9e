/*
 * Reads predicted note times out of the components' clique trees. A query first collects messages
 * into the node's clique, reads the node's marginal and then empties the temporary matrix pool, so
 * nothing read from that pool may be kept across a query. recalc turns the prediction for the
 * current accompaniment note into a target time, which is infinite when the time is unconstrained.
 * oracle_targets instead fits every built component to a recorded take and sets each accompaniment
 * note's target to its fitted mean.
 */
#include "engine/prediction/prediction.h"

#include <atomic>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/read_file.h"
#include "engine/core/stop.h"
#include "engine/prediction/belief_network.h"
#include "engine/prediction/belief_state.h"
#include "engine/prediction/example.h"
#include "engine/linalg/matrix_pools.h"
#include "engine/prediction/propagation.h"
#include "engine/linalg/qf_ops.h"
#include "engine/score/note_times.h"
#include "engine/score/score_model.h"

namespace {

// The variance reported when a law has an unconstrained direction and so no usable spread.
constexpr double UNKNOWN = std::numeric_limits<double>::infinity();

void one_coordinate_law(const BELIEF_NODE* node, double* mean, double* variance) {
  if (!node) stop_program("trying to compute with null belief_node\n");
  QF law = node_marginal(node);
  if (QFdim(law) != 1) stop_program("problem in one_coordinate_law()\n");
  // A completed form always has a mean; any columns in inf mean an unconstrained direction, and
  // the variance is then UNKNOWN.
  law = QFcomplete(law);
  *mean = law.m.el[0][0];
  *variance = law.inf.cols == 0 ? law.cov.el[0][0] : UNKNOWN;
}

bool in_range(RAT p, RAT from, RAT to) { return rat_cmp(p, from) >= 0 && rat_cmp(p, to) <= 0; }

}  // namespace

void get_accomp_mean(int accomp_index, double* mean, double* variance) {
  one_coordinate_law(belief_network.accomp_node[accomp_index].obs, mean, variance);
}

void get_solo_mean(int solo_index, double* mean, double* variance) {
  one_coordinate_law(belief_network.solo_node[solo_index].obs, mean, variance);
}

void node_time(BELIEF_NODE* node, double* mean, double* variance) {
  if (!node) stop_program("trying to compute with null belief_node\n");
  // A node whose component has no tree yet knows nothing.
  if (!node->clique) {
    *mean = 0;
    *variance = UNKNOWN;
    return;
  }
  // Messages are gathered into the node's clique before its marginal is read.
  collect(node->clique, nullptr);
  one_coordinate_law(node, mean, variance);
  reset_matrix_buff();
}

void accomp_onset(int accomp_index, double* mean, double* variance) {
  BELIEF_NODE* x = belief_network.accomp_node[accomp_index].bbone;
  if (!x) stop_program("trying to compute with null belief_node\n");
  *mean = 0;
  *variance = UNKNOWN;
  if (!x->clique) return;
  collect(x->clique, nullptr);
  // Reads the note's backbone state, not its observation node, so observation noise is not part of
  // this variance.
  QF time = QFcomplete(QFtransform(node_marginal(x), Me1(1, 2)));
  *mean = time.m.el[0][0];
  if (time.inf.cols == 0) *variance = time.cov.el[0][0];
  reset_matrix_buff();
}

RECALC recalc(int32_t cur, int32_t last_accomp) {
  RECALC result;
  // Past the range or the score, the result is returned untouched.
  if (cur > last_accomp || cur >= score.num_accomp) return result;
  const ACCOMP_NOTE& note = score.accomp[cur];
  const NOTE_NODES& nodes = belief_network.accomp_node[cur];
  // A component without a tree gives no prediction.
  if (!nodes.obs || !nodes.obs->clique) return result;
  double mean = 0, variance = 0;
  collect(nodes.obs->clique, nullptr);
  get_accomp_mean(cur, &mean, &variance);
  // Tempo comes from the backbone state, which is collected separately because it may sit in a
  // different clique.
  collect(nodes.bbone->clique, nullptr);
  QF state = QFcomplete(node_marginal(nodes.bbone));
  double tempo = state.m.el[1][0];
  log_line("recalc: cur_accomp = %s mean = %f  var = %f tempo = %f\n", note.name, mean, variance, tempo);
  if (std::isfinite(variance) && tempo < 0) {
    log_line("negative tempo: prepare for disaster in midi mode\n");
    log_line("backbone mean %f %f cov %f %f %f\n", state.m.el[0][0], tempo, state.cov.el[0][0],
        state.cov.el[0][1], state.cov.el[1][1]);
  }
  reset_matrix_buff();
  result.accomp = cur;
  // An unconstrained prediction is stored as an infinite target.
  result.target_secs = std::isinf(variance) ? std::numeric_limits<float>::infinity() : static_cast<float>(mean);
  set_target_time(cur, result.target_secs);
  return result;
}

RECALC enter_and_recalc(BELIEF_NODE* node, float time, int32_t cur_accomp, int32_t last_accomp) {
  // The observation is entered only when its tree exists; the recalc happens either way.
  if (node && node->clique) enter_observation(node, time);
  return recalc(cur_accomp, last_accomp);
}

void build_trees_in_range(RAT from, RAT to) {
  BELIEF_NETWORK& bn = belief_network;
  for (int c = 0; c < bn.num_components; ++c) {
    COMPONENT& comp = bn.component[c];
    // A component with a root already has its tree, so each tree is built only once.
    if (comp.root) continue;
    bool reaches = false;
    for (BELIEF_NODE* n : comp.net.node)
      if ((n->kind == SOLO_OBS_NODE || n->kind == ACCOMP_OBS_NODE) &&
          in_range(n->position, from, to))
        reaches = true;
    if (!reaches) continue;
    build_clique_tree(&comp);
    log_line("component %d at equilibrium\n", c);
  }
}

void oracle_targets(const char* parse_path, int32_t first_accomp, int32_t last) {
  EXAMPLE take;
  if (!read_data_observation(parse_path, &take)) stop_program("%s", cannot_read(parse_path).c_str());
  if (take.count() == 0) stop_program("%s holds no note times\n", parse_path);
  BELIEF_NETWORK& bn = belief_network;
  // Trees are built only for components that reach the requested accompaniment range; the others
  // have no root and are skipped below.
  if (first_accomp < score.num_accomp && last >= first_accomp)
    build_trees_in_range(score.accomp[first_accomp].wholerat, score.accomp[last].wholerat);

  // The orchestra opens the piece when its first note hands over and the
  // first marked solo note is a cue: its first note then sounds at 0.1 s.
  bool orchestra_opens = false;
  if (score.num_accomp > 0 && score.accomp[0].xchg)
    for (int s = 0; s < score.num_solo; ++s)
      if (score.solo[s].cue || score.solo[s].xchg) {
        orchestra_opens = score.solo[s].cue != 0;
        break;
      }

  bool first = true;
  for (int c = 0; c < bn.num_components; ++c) {
    COMPONENT& comp = bn.component[c];
    if (!comp.root) continue;
    // Returning to the saved equilibrium keeps observations from an earlier fit from piling up.
    recall_belief_state(&comp);
    // Only the first component with a tree gets the opening 0.1 s observation.
    if (first && orchestra_opens && belief_network.accomp_node[0].obs && belief_network.accomp_node[0].obs->clique)
      enter_observation(belief_network.accomp_node[0].obs, 0.1);
    first = false;
    for (BELIEF_NODE* n : comp.net.node) {
      // Only nodes named after a note are looked up in the take, and a name missing from the take
      // enters nothing.
      if (!n->note_name) continue;
      const EXAMPLE_ENTRY* seen = find_in_example(take, n->note_name);
      if (seen) enter_observation(n, seen->time);
    }
    log_line("beginning eqilibrium %d\n", c);
    equilibrium(comp.root);
    log_line("ending eqilibrium %d\n", c);
  }
  // Each fitted mean becomes both the played time and the target time of its note in the range.
  for (int a = first_accomp; a <= last && a < score.num_accomp; ++a) {
    double mean = 0, variance = 0;
    node_time(belief_network.accomp_node[a].obs, &mean, &variance);
    log_line("cur_accomp = %s, time = %f\n", score.accomp[a].name, mean);
    record_played_time(a, static_cast<float>(mean));
    set_target_time(a, static_cast<float>(mean));
  }
}
