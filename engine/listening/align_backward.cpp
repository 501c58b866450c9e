/*
 * Runs the backward pass of the offline alignment, walking tokens from T - 1 down to 0. At each
 * token the backward list is cut to the states the forward pass stored there and renormalised.
 * Those stored pairs are then multiplied by the backward probabilities, in place, to make
 * posteriors. The list then takes the token's likelihood and steps to predecessor states. It needs
 * align_forward to have filled the snapshot store, and any loss of all probability sets
 * alignment.lost and ends the walk.
 */
#include <algorithm>

#include "engine/core/log.h"
#include "engine/listening/alignment.h"
#include "engine/listening/features.h"
#include "engine/listening/follower.h"
#include "engine/listening/snapshot_store.h"
#include "engine/listening/state_likelihood.h"

namespace {

// Only states the forward pass kept at token t can carry a posterior.
bool weed_out(int64_t t) {
  HYP_LIST& active = alignment.active;
  STATE_PROB* pairs = token_pairs(t);
  const int n = snapshots.count[t];
  // in_token is a scratch mark table: set for t's states, read, then zeroed for the same states so
  // the next call finds it clear; walking the list down from its end keeps a removal from
  // disturbing entries not yet visited.
  for (int j = 0; j < n; ++j) alignment.in_token[pairs[j].state] = 1;
  for (int i = active.count - 1; i >= 0; --i)
    if (!alignment.in_token[list_hyp(active, i).state]) remove_hyp(&active, i);
  for (int j = 0; j < n; ++j) alignment.in_token[pairs[j].state] = 0;
  if (active.count == 0) {
    alignment.lost = true;
    log_line("alpha and beta hypotheses do not intersect in frame %d\n", static_cast<int>(t));
    return false;
  }
  return true;
}

bool normalise(int64_t t) {
  HYP_LIST& active = alignment.active;
  double sum = list_sum(active);
  // Written as !(sum > 0) so that a NaN sum counts as lost, as well as zero.
  if (!(sum > 0)) {
    log_line("token = %d\n", static_cast<int>(t));
    log_line("total unnormalized prob = %f active = %d\n", sum, active.count);
    alignment.lost = true;
    return false;
  }
  scale_list(&active, 1 / sum);
  return true;
}

// Token t's forward pairs times the backward probabilities: the posterior.
void posterior(int64_t t) {
  HYP_LIST& active = alignment.active;
  for (int i = 0; i < active.count; ++i)
    alignment.beta_of_state[list_hyp(active, i).state] = list_hyp(active, i).prob;
  STATE_PROB* pairs = token_pairs(t);
  int n = snapshots.count[t];
  for (int j = 0; j < n; ++j) pairs[j].prob *= alignment.beta_of_state[pairs[j].state];
  for (int i = 0; i < active.count; ++i) alignment.beta_of_state[list_hyp(active, i).state] = 0;
  // Descending probability with ties broken by state puts every zero pair last, so trimming from
  // the back drops them and the stored count shrinks.
  std::sort(pairs, pairs + n, [](const STATE_PROB& a, const STATE_PROB& b) {
    return a.prob != b.prob ? a.prob > b.prob : a.state < b.state;
  });
  while (n > 0 && pairs[n - 1].prob <= 0) --n;
  snapshots.count[t] = n;
  if (n == 0) {
    log_line("no match\n");
    return;
  }
  // The surviving pairs are rescaled to sum to 1, summed in double and stored as float.
  double sum = 0;
  for (int j = 0; j < n; ++j) sum += pairs[j].prob;
  for (int j = 0; j < n; ++j) pairs[j].prob = static_cast<float>(pairs[j].prob / sum);
}

// Each hypothesis moves to every predecessor weighted by the arc; the swap leaves the old, cleared
// list as the next scratch, and merge_equal joins states reached from several successors.
void expand_backwards() {
  HYP_LIST& active = alignment.active;
  HYP_LIST& next = alignment.expanded;
  bool warned = false;
  for (int i = 0; i < active.count; ++i) {
    const HYP& y = list_hyp(active, i);
    const gnode& s = graph_state(y.state);
    for (int a = 0; a < s.num_prev; ++a)
      add_keeping_best(&next, s.prev[a].state, y.prob * s.prev[a].prob, &warned);
  }
  clear_list(&active);
  std::swap(active, next);
  merge_equal(&active);
}

}  // namespace

void align_backward() {
  log_line("backward\n");
  follower_reset();
  alignment.active.count = 0;
  alignment.expanded.count = 0;
  alignment.end = false;
  alignment.lost = false;
  const int64_t T = alignment.num_tokens;
  HYP_LIST& active = alignment.active;
  const STATE_PROB* last = token_pairs(T - 1);
  bool end_reached = false;
  // If the end state survived at the last token, the walk starts from it alone; otherwise from
  // every last-token state, each at 1.
  for (int j = 0; j < snapshots.count[T - 1]; ++j) end_reached |= last[j].state == graph.end;
  if (end_reached) {
    add_hyp(&active, graph.end, graph.end, 1.0f);
  } else {
    for (int j = 0; j < snapshots.count[T - 1]; ++j)
      add_hyp(&active, last[j].state, last[j].state, 1.0f);
  }
  set_feature_replay(true);
  int64_t t = T;
  while (!alignment.end && !alignment.lost) {
    --t;
    hyp_pool.token = t;
    token_features(t);
    new_token_likelihoods(accomp_onset_age(t, alignment.onsets));
    // Order matters: intersect and normalise first, weight t's pairs, and only then apply t's
    // likelihood and step back to t - 1.
    if (!weed_out(t) || !normalise(t)) break;
    posterior(t);
    for (int i = 0; i < active.count; ++i) {
      HYP& h = list_hyp(active, i);
      h.prob = static_cast<float>(h.prob * state_likelihood(h.state));
    }
    expand_backwards();
    if (!normalise(t)) break;
    prune_list(&active, ALIGN_BEAM, true);
    if (active.count == 0) log_line("trouble in atlanta at frame %d\n", static_cast<int>(t));
    // Continues the forward pass's 0 to 0.5: T = 100, t = 50 gives 0.75, reaching 1 at t = 0.
    alignment.progress = static_cast<float>(1 - t * 0.5 / T);
    if (t == 0) alignment.end = true;
  }
  set_feature_replay(false);
  clear_list(&active);
}
