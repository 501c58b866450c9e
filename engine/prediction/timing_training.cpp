/*
 * Trains one component's laws by expectation-maximisation. Each iteration resets the cliques to
 * the current laws, brings them to equilibrium and saves that state. It then scores the examples'
 * log-likelihood. Next, for every relevant example it recalls the saved state, enters the
 * example's observations, equilibrates again and sums each trainable node's posterior mean. The
 * M-step divides those sums by the number of relevant examples and sets each law's mean, keeping
 * its old covariance. The likelihood pass and the E-step both start from the saved state, so it
 * must be saved before either runs.
 */
#include "engine/prediction/timing_training.h"

#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/prediction/belief_network.h"
#include "engine/prediction/belief_state.h"
#include "engine/linalg/matrix_pools.h"
#include "engine/prediction/propagation.h"
#include "engine/linalg/qf_io.h"
#include "engine/linalg/qf_ops.h"

namespace {

constexpr double MINUS_INFINITY = -std::numeric_limits<double>::infinity();

// A node counts as observed only when it has a note name, since examples are matched to nodes by
// name.
bool observed(const BELIEF_NODE* n) {
  return (n->kind == SOLO_OBS_NODE || n->kind == ACCOMP_OBS_NODE) && n->note_name;
}

// One node's posterior mean, summed over the relevant examples.
struct ACCUMULATOR {
  BELIEF_NODE* node;
  // Per-coordinate sums of the node's posterior means over the relevant examples.
  double sum[2];
};

}  // namespace

bool example_reaches(const COMPONENT& comp, const EXAMPLE& example) {
  for (const BELIEF_NODE* n : comp.net.node)
    if (observed(n) && find_in_example(example, n->note_name)) return true;
  return false;
}

void enter_example(COMPONENT* comp, const EXAMPLE& example) {
  for (BELIEF_NODE* n : comp->net.node) {
    if (!observed(n)) continue;
    const EXAMPLE_ENTRY* seen = find_in_example(example, n->note_name);
    if (seen) enter_observation(n, seen->time);
  }
}

double example_log_likelihood(COMPONENT* comp, const EXAMPLE& example) {
  recall_belief_state(comp);
  double sum = 0;
  for (BELIEF_NODE* n : comp->net.node) {
    if (!observed(n)) continue;
    const EXAMPLE_ENTRY* seen = find_in_example(example, n->note_name);
    if (!seen) continue;
    collect(n->clique, nullptr);
    // Each prediction is conditioned only on observations entered before it in node order, so the
    // terms add up to a chain-rule log-likelihood without its constant. Example: v = 0.01, m =
    // 1.0, time 1.1 gives -0.5 * (log 0.01 + 0.01 / 0.01) ≈ 1.80.
    QF law = QFcomplete(node_marginal(n));
    // Only a fully finite law adds a term. A note whose time is still unconstrained is entered
    // without being scored.
    if (law.inf.cols == 0) {
      const double m = law.m.el[0][0];
      const double v = law.cov.el[0][0];
      if (v == 0) {
        log_line("0 cova in note %d\n", n->note);
        QFprint(law);
        reset_matrix_buff();
        return MINUS_INFINITY;
      }
      if (v < 0) stop_program("trying to take log(%f)\n", v);
      sum += -0.5 * (std::log(v) + (m - seen->time) * (m - seen->time) / v);
    }
    reset_matrix_buff();
    // The observation is entered after scoring, so every later node's prediction includes it.
    enter_observation(n, seen->time);
  }
  return sum;
}

double examples_log_likelihood(COMPONENT* comp, const std::vector<EXAMPLE>& examples) {
  double sum = 0;
  for (const EXAMPLE& example : examples) {
    sum += example_log_likelihood(comp, example);
    // Stops at minus infinity, since no later term can raise the sum.
    if (sum == MINUS_INFINITY) break;
  }
  return sum;
}

std::vector<double> train_component(COMPONENT* comp, const std::vector<EXAMPLE>& examples,
                                    int iterations) {
  std::vector<double> likelihoods;
  std::vector<const EXAMPLE*> relevant;
  for (const EXAMPLE& example : examples)
    if (example_reaches(*comp, example)) relevant.push_back(&example);
  log_line("num examples = %d\n", static_cast<int>(relevant.size()));
  // When no example reaches the component, it is left untouched and not even reset to its laws.
  if (relevant.empty()) return likelihoods;

  std::vector<ACCUMULATOR> acc;
  for (BELIEF_NODE* n : comp->net.node)
    if (n->trainable && n->distribution) acc.push_back(ACCUMULATOR{n, {0, 0}});
  log_line("starting training\n");

  double previous = 0;
  // The init, equilibrium and save steps run iterations + 1 times. The last pass only settles the
  // component under the final laws. With iterations = 5 there are five M-steps and five
  // likelihoods.
  for (int i = 0;; ++i) {
    for (ACCUMULATOR& a : acc) a.sum[0] = a.sum[1] = 0;
    init_cliques_with_probs(comp);
    equilibrium(comp->root);
    save_belief_state(comp);
    if (i == iterations) break;

    log_line("starting log likelihood\n");
    // Scored over all examples, not only the relevant ones. An example that names no note of the
    // component adds 0.
    const double like = examples_log_likelihood(comp, examples);
    log_line("iter = %d (out of %d) like = %f\n", i, iterations, like);
    likelihoods.push_back(like);

    for (const EXAMPLE* example : relevant) {
      // Each example starts again from the saved prior equilibrium, so one example's evidence
      // never carries into the next.
      recall_belief_state(comp);
      enter_example(comp, *example);
      equilibrium(comp->root);
      for (ACCUMULATOR& a : acc) {
        QF posterior = QFcomplete(node_marginal(a.node));
        for (int d = 0; d < a.node->dim; ++d) a.sum[d] += posterior.m.el[d][0];
        reset_matrix_buff();
      }
    }

    // M-step: the mean moves, the covariance stays.
    const double d = static_cast<double>(relevant.size());
    for (ACCUMULATOR& a : acc) {
      QF& slot = *a.node->distribution;
      MATRIX mean = Mnew(a.node->dim, 1);
      for (int k = 0; k < a.node->dim; ++k) mean.el[k][0] = a.sum[k] / d;
      QF law = QFmv_clamped(mean, Mcopy(QFcomplete(slot).cov));
      if (a.node->kind == BBONE_PHRASE_START_NODE) law = QFmake_pos_unif(law);
      QFcopy_into(law, slot);
      a.node->trained_found = 1;
      reset_matrix_buff();
    }
    // The relative change is logged only when the previous likelihood was positive.
    if (i > 0 && previous > 0) log_line("rat = %f\n", like / previous - 1);
    previous = like;
  }
  return likelihoods;
}
