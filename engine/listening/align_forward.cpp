/*
 * Runs the forward pass of the offline alignment over every token, starting from the graph's start
 * state. Each hypothesis is expanded to its successors, and states a hand-placed note or a pending
 * accompaniment gate forbids are dropped. The rest are weighted by the token's likelihood,
 * normalised and pruned to ALIGN_BEAM. Each token's surviving states are stored with state_probs
 * for the backward pass, and the log of each normaliser adds to log_likelihood.
 */
#include <cmath>

#include "engine/core/log.h"
#include "engine/listening/alignment.h"
#include "engine/listening/features.h"
#include "engine/listening/follower.h"
#include "engine/listening/snapshot_store.h"
#include "engine/listening/state_likelihood.h"
#include "engine/listening/tokens.h"

namespace {

bool in_range(int note) { return note >= follower.first_note && note <= follower.last_note; }

// A note placed by hand is entered at its token and no other.
bool entry_allowed(int32_t state, int64_t t) {
  const gnode& s = graph_state(state);
  // Only an in-range entry state (position 0) of a fixed note is restricted; every other state
  // passes.
  if (s.position != 0 || !in_range(s.note) || !score.solo[s.note].fixed) return true;
  return score.solo[s.note].frame == t;
}

// A gated note's states are barred while its gate's accompaniment time, in frames, is still after
// t: a gate at frame 40 bars tokens 0 to 39. Fixed notes and gates below 0 never hold.
bool held_by_gate(int32_t state, int64_t t) {
  int note = graph_state(state).note;
  if (!in_range(note)) return false;
  const SOLO_NOTE& n = score.solo[note];
  if (n.gate < 0 || n.fixed) return false;
  return static_cast<int64_t>(secs_to_frames(follower.accomp_secs[n.gate])) > t;
}

void expand(int64_t t) {
  HYP_LIST& active = alignment.active;
  HYP_LIST& next = alignment.expanded;
  bool warned = false;
  for (int i = 0; i < active.count; ++i) {
    const HYP& x = list_hyp(active, i);
    const gnode& s = graph_state(x.state);
    for (int a = 0; a < s.num_next; ++a) {
      int32_t v = s.next[a].state;
      if (!entry_allowed(v, t)) continue;
      add_keeping_best(&next, v, x.prob * s.next[a].prob, &warned);
    }
  }
  clear_list(&active);
  std::swap(active, next);
  merge_equal(&active);
}

}  // namespace

void align_forward() {
  log_line("forward\n");
  follower_reset();
  alignment.active.count = 0;
  alignment.expanded.count = 0;
  alignment.end = false;
  alignment.lost = false;
  alignment.log_likelihood = 0;
  set_feature_replay(false);
  clear_snapshots();
  HYP_LIST& active = alignment.active;
  add_hyp(&active, graph.start, graph.start, 1.0f);
  const int64_t T = alignment.num_tokens;
  // Starts at -1 so the first increment processes token 0.
  int64_t t = -1;
  while (!alignment.end && !alignment.lost) {
    ++t;
    hyp_pool.token = t;
    token_features(t);
    new_token_likelihoods(accomp_onset_age(t, alignment.onsets));
    expand(t);
    // Gated states go after expansion and before the likelihood, so they never count in the
    // normaliser.
    for (int i = active.count - 1; i >= 0; --i)
      if (held_by_gate(list_hyp(active, i).state, t)) remove_hyp(&active, i);
    for (int i = 0; i < active.count; ++i) {
      HYP& h = list_hyp(active, i);
      h.prob = static_cast<float>(h.prob * state_likelihood(h.state));
    }
    double sum = list_sum(active);
    if (!(sum > 0)) {
      log_line("token = %d\n", static_cast<int>(t));
      log_line("total unnormalized prob = %f active = %d\n", sum, active.count);
      alignment.lost = true;
      break;
    }
    alignment.log_likelihood += std::log(sum);
    scale_list(&active, 1 / sum);
    prune_list(&active, ALIGN_BEAM, true);
    if (active.count == 0) log_line("trouble in atlanta at frame %d\n", static_cast<int>(t));
    state_probs(t, active);
    // The forward pass fills progress from 0 to 0.5; the backward pass continues to 1.
    alignment.progress = static_cast<float>(t * 0.5 / T);
    if (t == T - 1) alignment.end = true;
  }
  clear_list(&active);
}
