// detect_step: the forward step of the follower and the lookback that
// decides when the awaited note began.
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/listening/detection_rule.h"
#include "engine/listening/follower.h"
#include "engine/listening/graph.h"
#include "engine/listening/note_report.h"
#include "engine/listening/state_likelihood.h"
#include "engine/listening/tokens.h"

namespace {

void rotate_rings() {
  follower.head = (follower.head + RING_LEN - 1) % RING_LEN;
  clear_list(&forward_list(0));
  clear_list(&kernel_list(0));
}

// K[0]: every successor of every state of F[1], with arc times likelihood.
// kernel_first[x] .. kernel_first[x + 1] are hypothesis x's entries.
void build_kernel() {
  const HYP_LIST& previous = forward_list(1);
  HYP_LIST& kernel = kernel_list(0);
  for (int x = 0; x < previous.count; ++x) {
    follower.kernel_first[x] = kernel.count;
    const gnode& s = graph_state(list_hyp(previous, x).state);
    for (int a = 0; a < s.num_next; ++a) {
      int32_t v = s.next[a].state;
      add_hyp(&kernel, v, list_hyp(previous, x).state,
              static_cast<float>(s.next[a].prob * state_likelihood(v)));
    }
  }
  follower.kernel_first[previous.count] = kernel.count;
}

void forward_from_kernel() {
  const HYP_LIST& previous = forward_list(1);
  const HYP_LIST& kernel = kernel_list(0);
  HYP_LIST& current = forward_list(0);
  for (int x = 0; x < previous.count; ++x) {
    const HYP& h = list_hyp(previous, x);
    for (int k = follower.kernel_first[x]; k < follower.kernel_first[x + 1]; ++k) {
      const HYP& arc = list_hyp(kernel, k);
      add_hyp(&current, arc.state, h.origin, h.prob * arc.prob);
    }
  }
  merge_equal(&current);
}

// Kernel entries store (state = to, origin = from); the lookback finds them
// by `to`.
void sort_kernel_by_target(HYP_LIST* kernel) {
  std::sort(kernel->ref, kernel->ref + kernel->count, [](int32_t a, int32_t b) {
    const HYP& x = hyp(a);
    const HYP& y = hyp(b);
    return x.state != y.state ? x.state < y.state : x.origin < y.origin;
  });
}

bool gate_closed(int gate) {
  if (follower.mode == FOLLOW_MODE::DETECT_TEST)
    return frames_to_secs(static_cast<double>(follower.t)) <= follower.accomp_secs[gate];
  if (!follower.accomp_plays) return false;  // nothing plays: nothing to wait for
  return gate >= follower.accomp_next;
}

void apply_solo_gates(HYP_LIST* list) {
  for (int i = 0; i < list->count; ++i) {
    HYP& h = list_hyp(*list, i);
    int note = graph_state(h.state).note;
    if (note < follower.first_note || note > follower.last_note) continue;
    int gate = score.solo[note].gate;
    if (gate >= 0 && gate_closed(gate)) h.prob = 0;
  }
}

void normalise_and_prune(HYP_LIST* list) {
  double sum = list_sum(*list);
  if (sum > 0) scale_list(list, 1 / sum);
  prune_list(list, follower.beam, false);
}

void copy_list(const HYP_LIST& from, HYP_LIST* to) {
  for (int i = 0; i < from.count; ++i) {
    const HYP& h = list_hyp(from, i);
    add_hyp(to, h.state, h.origin, h.prob);
  }
}

double end_state_share(const HYP_LIST& list) {
  double share = 0;
  for (int i = 0; i < list.count; ++i)
    if (list_hyp(list, i).state == graph.end) share += list_hyp(list, i).prob;
  return share;
}

bool is_entry_of(int32_t state, int note) {
  const gnode& s = graph_state(state);
  return s.note == note && s.position == 0;
}

// B[i + 1] from B[i] through K[i]: one token further back.
void step_back(int i) {
  const HYP_LIST& b = follower.back[i];
  const HYP_LIST& kernel = kernel_list(i);
  HYP_LIST& next = follower.back[i + 1];
  const int32_t* kfirst = kernel.ref;
  const int32_t* klast = kernel.ref + kernel.count;
  for (int j = 0; j < b.count; ++j) {
    const HYP& h = list_hyp(b, j);
    const int32_t* k = std::lower_bound(
        kfirst, klast, h.origin, [](int32_t ref, int32_t to) { return hyp(ref).state < to; });
    for (; k < klast && hyp(*k).state == h.origin; ++k)
      add_hyp(&next, h.state, hyp(*k).origin, hyp(*k).prob * h.prob);
  }
  merge_equal(&next);
}

// B[i] becomes the posterior of the states of token t - i.
void posterior_at(int i) {
  const HYP_LIST& f = forward_list(i);
  for (int j = 0; j < f.count; ++j)
    follower.prob_of_state[list_hyp(f, j).state] = list_hyp(f, j).prob;
  HYP_LIST& b = follower.back[i];
  for (int j = 0; j < b.count; ++j) {
    HYP& h = list_hyp(b, j);
    h.state = h.origin;
    h.prob *= follower.prob_of_state[h.origin];
  }
  for (int j = 0; j < f.count; ++j) follower.prob_of_state[list_hyp(f, j).state] = 0;
  double sum = list_sum(b);
  if (sum > 0) scale_list(&b, 1 / sum);
}

// `patient`: enough probability has reached the awaited note for the
// patient rule; otherwise only a sharp onset is taken.
void look_back(bool patient) {
  for (int i = 0; i < RING_LEN; ++i) clear_list(&follower.back[i]);
  const HYP_LIST& current = forward_list(0);
  for (int j = 0; j < current.count; ++j) {
    int32_t s = list_hyp(current, j).state;
    add_hyp(&follower.back[0], s, s, 1.0f);
  }
  double e[LOOKBACK_TOKENS];
  for (int i = 0; i < LOOKBACK_TOKENS; ++i) {
    step_back(i);
    posterior_at(i);
    e[i] = 0;
    const HYP_LIST& b = follower.back[i];
    for (int j = 0; j < b.count; ++j)
      if (is_entry_of(list_hyp(b, j).state, follower.awaited)) e[i] += list_hyp(b, j).prob;
    ONSET_DECISION d = patient ? decide_onset(e, i + 1) : ONSET_DECISION{};
    if (!d.decided) d = decide_sharp_onset(e, i + 1);
    if (d.decided) {
      if (!d.accurate) log_line("inaccurate detect (%f > %f)\n", d.std_secs, MAX_STD_SECS_DETECT);
      report_note(d.lag, d.accurate, static_cast<float>(d.std_secs));
      return;
    }
    HYP_LIST& next = follower.back[i + 1];
    if (next.count > 0) normalise_and_prune(&next);
  }
  if (!patient) return;  // nothing sharp yet: the note may still be coming
  if (follower.t > 0)
    report_note(LOOKBACK_TOKENS, false, GIVEN_UP_STD_SECS);
  else
    log_line("hello kitty\n");
}

}  // namespace

double awaited_share(const HYP_LIST& forward, int awaited) {
  double share = 0;
  for (int i = 0; i < forward.count; ++i) {
    const HYP& h = list_hyp(forward, i);
    if (graph_state(h.state).note >= awaited) share += h.prob;
  }
  return share;
}

bool ready_to_decide(const HYP_LIST& forward, int awaited) {
  return awaited_share(forward, awaited) >
         (score.solo[awaited].trigger ? TRIGGER_READY_SHARE : READY_SHARE);
}

ONSET_DECISION decide_sharp_onset(const double* entered, int lags) {
  ONSET_DECISION d;
  int peak = 0;
  for (int i = 1; i < lags; ++i)
    if (entered[i] > entered[peak]) peak = i;  // of equal maxima the smaller lag
  // The tokens just before the peak must have been looked at: an onset
  // spread further back is not sharp.
  if (peak + SHARP_ONSET_TOKENS >= lags) return d;
  int from = peak > SHARP_ONSET_TOKENS ? peak - SHARP_ONSET_TOKENS : 0;
  double near = 0, mean = 0, square = 0;
  for (int i = from; i <= peak + SHARP_ONSET_TOKENS; ++i) {
    near += entered[i];
    mean += i * entered[i];
    square += static_cast<double>(i) * i * entered[i];
  }
  if (!(near > SHARP_ONSET_SHARE)) return d;
  mean /= near;
  double variance = square / near - mean * mean;
  d.decided = true;
  d.lag = peak;
  d.std_secs = frames_to_secs(std::sqrt(variance > 0 ? variance : 0));
  d.accurate = accurate_onset(d.std_secs);
  return d;
}

ONSET_DECISION decide_onset(const double* entered, int lags) {
  ONSET_DECISION d;
  double total = 0, best = 0;
  for (int i = 0; i < lags; ++i) {
    total += entered[i];
    if (entered[i] > best) {  // an equal later maximum (an earlier token) does not replace it
      best = entered[i];
      d.lag = i;
    }
  }
  // The lags still to come hold at most what has not entered yet.
  if (!(1 - total < best)) return d;
  d.decided = true;
  double mean = 0, square = 0;
  for (int i = 0; i < lags; ++i) {
    mean += i * entered[i];
    square += static_cast<double>(i) * i * entered[i];
  }
  if (total <= 0) stop_program("problem in parse_mean_var\n");
  mean /= total;
  double variance = square / total - mean * mean;
  if (variance < 0) variance = 0;
  d.std_secs = frames_to_secs(std::sqrt(variance));
  d.accurate = accurate_onset(d.std_secs);
  if (d.accurate) return d;
  // A peak that holds most of what entered is heard though the rest lies
  // far off (a bow change in the held note before a re-struck repeat): its
  // spread is the spread near it.
  double near = 0;
  mean = square = 0;
  for (int i = std::max(0, d.lag - SHARP_ONSET_TOKENS); i <= d.lag + SHARP_ONSET_TOKENS && i < lags; ++i) {
    near += entered[i];
    mean += i * entered[i];
    square += static_cast<double>(i) * i * entered[i];
  }
  if (!(near > HELD_PEAK_SHARE * total)) return d;
  mean /= near;
  variance = square / near - mean * mean;
  double near_std = frames_to_secs(std::sqrt(variance > 0 ? variance : 0));
  if (accurate_onset(near_std)) {
    d.std_secs = near_std;
    d.accurate = true;
  }
  return d;
}

int detect_step() {
  hyp_pool.token = follower.t;
  rotate_rings();
  build_kernel();
  forward_from_kernel();
  sort_kernel_by_target(&kernel_list(0));

  HYP_LIST& current = forward_list(0);
  apply_solo_gates(&current);
  if (list_sum(current) <= 0) {
    // Every path held back (a gate): stay where the soloist was.
    clear_list(&current);
    copy_list(forward_list(1), &current);
  }
  normalise_and_prune(&current);
  if (current.count == 0) log_line("trouble in atlanta\n");

  if (follower.awaited > follower.last_note) return 1;
  if (follower.mode == FOLLOW_MODE::SYNTH ? follower.t == follower.last_token
                                          : end_state_share(current) > FINISHED_SHARE)
    return 1;

  const bool patient = ready_to_decide(current, follower.awaited);
  if (!patient && !(awaited_share(current, follower.awaited) > SHARP_READY_SHARE)) return 0;
  look_back(patient);
  return 0;
}
