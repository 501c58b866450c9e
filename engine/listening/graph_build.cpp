/*
 * Builds the hidden-Markov graph for a range of solo notes. Each note gets a class, and class_plan
 * turns that class into a prefix kind and a chain kind. The chain's stage count and leave
 * probability are fitted to the note's mean and deviation in tokens; short notes get an explicit
 * length table instead. Each note model records its entry and exit states in slots, and
 * make_connect joins the previous note's exits to this note's entries. A self-looping rest state
 * opens the range as a virtual note, and another rest state closes it.
 */
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/listening/graph.h"
#include "engine/listening/length_model.h"
#include "engine/listening/note_models.h"
#include "engine/listening/state_kinds.h"

namespace {

struct CLASS_PLAN {
  PREFIX_KIND prefix;
  CHAIN_KIND chain;
};

// Indexed by the class that note_class returns; short notes (class 3) get no chain.
constexpr CLASS_PLAN class_plan[7] = {
    {REST_PREFIX, REST_CHAIN},           // 0 rest
    {FALL_PREFIX, NOTE_AND_REST_CHAIN},  // 1 may be released before the next note
    {REPEAT_PREFIX, NOTE_AND_REST_CHAIN},
    {SHORT_PREFIX, NO_CHAIN},  // 3 short enough for an explicit length table
    {TRILL_PREFIX, TRILL_CHAIN},
    {FALL_PREFIX, NOTE_CHAIN},  // 5 held into the next note
    {REPEAT_PREFIX, NOTE_CHAIN},
};

}  // namespace

bool create_cum_dist(double m, double v, int minl, double* cum) {
  // A mean beyond the table, or a minimum past its last entry, cannot fit.
  if (m > MAX_SHORT_PREFIX_LEN || minl >= MAX_SHORT_PREFIX_LEN + 1) return false;
  double dist[MAX_SHORT_PREFIX_LEN + 1] = {};
  double total = 0;
  for (int k = 1; k <= MAX_SHORT_PREFIX_LEN; ++k) {
    // A Gaussian shape over 1 to 15 tokens, zero below minl. For example, m = 4 and v = 1 weight
    // tokens 3 and 5 by exp(-0.5) ≈ 0.61 against 1 at token 4.
    dist[k] = k < minl ? 0.0 : std::exp(-0.5 * (k - m) * (k - m) / v);
    total += dist[k];
  }
  // Written as !(total > 0), so a NaN total also stops the program.
  if (!(total > 0)) {
    log_line("problem in create_cum_dist\n");
    log_line("minl = %d MAX_SHORT_PREFIX_LEN = %d m = %f\n", minl, MAX_SHORT_PREFIX_LEN, m);
    for (int k = 1; k <= MAX_SHORT_PREFIX_LEN; ++k) log_line("dist[%d] = %f\n", k, dist[k]);
    stop_program("problem in create_cum_dist\n");
  }
  double mean = 0, second = 0;
  for (int k = 1; k <= MAX_SHORT_PREFIX_LEN; ++k) {
    dist[k] /= total;
    mean += k * dist[k];
    second += k * k * dist[k];
  }
  double var = second - mean * mean;
  double sd = std::sqrt(var > 0 ? var : 0);
  // Truncation shifts the shape, so a mean or deviation more than one token away from the request
  // means no fit.
  if (std::fabs(mean - m) > 1 || std::fabs(sd - std::sqrt(v)) > 1) return false;
  cum[0] = 0;
  for (int k = 1; k <= MAX_SHORT_PREFIX_LEN; ++k) {
    cum[k] = cum[k - 1] + dist[k];
    if (cum[k] > 1) cum[k] = 1;
  }
  return true;
}

bool short_prefix_fits(int note, double* cum, double* tail_leave) {
  double M = note_lengths.mean[note];
  double D = note_lengths.dev[note];
  // The tails are geometric with variance e = 0.2 D^2.
  double e = 0.2 * D * D;
  // f solves (1 - f) / f^2 = e, the variance of a geometric wait with leave probability f. For
  // example, D = 5 gives e = 5 and f ≈ 0.358, a tail with mean 1/f ≈ 2.8 tokens, which m then
  // subtracts from M.
  double f = 2 / (1 + std::sqrt(1 + 4 * e));
  double m = M - 1 / f;
  if (m < 0) m = 0;
  double v = 0.8 * D * D;
  if (v < 0.1) v = 0.1;
  // For example, M = 6 gives minl = 3 (0.666 · 6 = 3.996, truncated), which is passed on as 2.
  int minl = static_cast<int>(0.666 * M);
  if (minl < 1) minl = 1;
  *tail_leave = f;
  return create_cum_dist(m, v, minl - 1, cum);
}

void chain_parameters(int note, int prefix_len, int* n, double* p) {
  double m = note_lengths.mean[note] - prefix_len;
  if (m < 1) m = 1;
  double D = note_lengths.dev[note];
  double v = D * D;
  // n stages of a geometric wait with leave probability p: mean n/p,
  // variance n(1-p)/p^2.
  int stages = static_cast<int>(m / (v / m + 1));
  if (stages < 1) stages = 1;
  if (stages > MAX_CHAIN) stages = MAX_CHAIN;
  double leave = stages / m;
  if (leave > 1) stop_program("impossible trans prob\n");
  double mhat = stages / leave;
  double vhat = stages * (1 - leave) / (leave * leave);
  // Only logged: the chain is kept even when its mean or variance falls short.
  if (m - mhat > 1 || v - vhat > 1) {
    log_line("problem matching desired distribution\n");
    log_line("m = %f mhat = %f v = %f vhat = %f n = %d *p = %f (MAX_CHAIN = %d)\n", m, mhat, v,
             vhat, stages, leave, MAX_CHAIN);
    log_line("note is %s\n", score.solo[note].name);
  }
  *n = stages;
  *p = leave;
}

int note_class(int i, int first, int last) {
  // The tests run in order: rest, trill, first note of the range, short, last note. Otherwise, a
  // following note that exists and is not pitch 124 gives class 1 or 2, else 5 or 6; repeated
  // notes take 2 or 6.
  if (note_is_rest(i)) return 0;
  if (score.solo[i].trill_pitch != 0) return 4;
  if (i == first) return 1;
  double cum[MAX_SHORT_PREFIX_LEN + 1], f;
  if (short_prefix_fits(i, cum, &f)) return 3;
  if (i == last) return 5;
  bool repeat = repeats_previous(i);
  bool open = i + 1 < score.num_solo && score.solo[i + 1].pitch != 124;
  if (open) return repeat ? 2 : 1;
  return repeat ? 6 : 5;
}

void connect_pref_chain(NOTE_MODEL* m) {
  bool has_chain = false;
  for (int s = 0; s < NUM_MODEL_SLOTS; ++s) has_chain |= m->chain[s] != NO_STATE;
  if (!has_chain) return;
  // The chain is entered at its note entry, or at its rest entry when it has none.
  int32_t t = m->chain[NOTE_ENTRY] != NO_STATE ? m->chain[NOTE_ENTRY] : m->chain[REST_ENTRY];
  // A model without prefix entries is entered through its chain directly, so the prefix slots take
  // the chain's states.
  if (m->prefix[ATTACK_ENTRY] == NO_STATE && m->prefix[SLUR_ENTRY] == NO_STATE) {
    for (int s = 0; s < NUM_MODEL_SLOTS; ++s) m->prefix[s] = m->chain[s];
    return;
  }
  if (t == NO_STATE) stop_program("error in connect_pref_chain()\n");
  if (m->prefix[SLUR_EXIT] != NO_STATE) add_arc(m->prefix[SLUR_EXIT], t, 1.0);
  if (m->prefix[ATTACK_EXIT] != NO_STATE) add_arc(m->prefix[ATTACK_EXIT], t, 1.0);
  if (m->prefix[SLUR2_EXIT] != NO_STATE) {
    if (m->chain[SECOND_ENTRY] == NO_STATE) stop_program("error in connect_pref_chain()\n");
    add_arc(m->prefix[SLUR2_EXIT], m->chain[SECOND_ENTRY], 1.0);
  }
}

void make_connect(int32_t from, int32_t to, int32_t second_to) {
  if (from == NO_STATE) return;
  if (to == NO_STATE) stop_program("problem in make_connect()\n");
  double used = 0;
  const gnode& s = graph_state(from);
  for (int a = 0; a < s.num_next; ++a) used += s.next[a].prob;
  if (used > 0.99999)
    stop_program("haven't left enough room for connection probability (%f)\n", used);
  // Arcs already placed are kept and only the remainder is added. For example, arcs summing to 0.7
  // leave 0.3, split 0.15 and 0.15 when there is a second target.
  double r = 1 - used;
  if (second_to != NO_STATE) {
    add_arc(from, to, r / 2);
    add_arc(from, second_to, r / 2);
  } else {
    add_arc(from, to, r);
  }
}

GRAPH_ENDS build_graph(int first, int last) {
  if (first < 0 || last < first || last >= score.num_solo)
    stop_program("no solo notes from %d to %d to build a graph of\n", first, last);
  graph.num_states = 0;
  graph.first_note = first;
  graph.last_note = last;
  NOTE_MODEL* virtual_note = &graph.model[0];
  clear_model(virtual_note);
  int32_t start = get_gnode(KIND_REST, -1, 0, false);
  // The start state keeps 0.95. As the virtual note's rest exit, it gives the remaining 0.05 to
  // the first note's attack entry.
  add_arc(start, start, 0.95);
  virtual_note->chain[REST_EXIT] = start;

  for (int i = first; i <= last; ++i) {
    const NOTE_MODEL& prev = graph.model[i - first];
    NOTE_MODEL* m = &graph.model[i - first + 1];
    clear_model(m);
    int cls = note_class(i, first, last);
    graph.note_class[i] = cls;
    CLASS_PLAN plan = class_plan[cls];
    if (plan.prefix == SHORT_PREFIX) {
      build_short_prefix(i, i != first && repeats_previous(i), prev, m);
    } else {
      build_prefix(plan.prefix, i, prev, m);
      int n;
      double p;
      int L = prefix_length(plan.prefix);
      chain_parameters(i, L, &n, &p);
      build_chain(plan.chain, i, L, n, p, m);
      connect_pref_chain(m);
    }
    // Sounding exits slur into the next note, split between its two slur entries for a trill; a
    // rest exit enters by attack.
    make_connect(prev.chain[NOTE_EXIT], m->prefix[SLUR_ENTRY], m->prefix[SLUR2_ENTRY]);
    make_connect(prev.chain[SECOND_EXIT], m->prefix[SLUR_ENTRY], m->prefix[SLUR2_ENTRY]);
    make_connect(prev.chain[REST_EXIT], m->prefix[ATTACK_ENTRY], NO_STATE);
  }

  if (note_is_rest(last))
    log_line(
        "ending score with a rest.  probably want to avoid this: connect to another reststate as "
        "end_node\n");
  int32_t end = get_gnode(KIND_REST, last + 1, 0, false);
  // A self-loop of 1 makes the end state absorbing.
  add_arc(end, end, 1.0);
  // A trill's second exit must reach the end too, or its probability leaks.
  const NOTE_MODEL& final_model = graph.model[last - first + 1];
  for (int slot : {NOTE_EXIT, REST_EXIT, SECOND_EXIT}) {
    int32_t exit = final_model.chain[slot];
    if (exit == NO_STATE) continue;
    double used = 0;
    for (int a = 0; a < graph_state(exit).num_next; ++a) used += graph_state(exit).next[a].prob;
    add_arc(exit, end, 1 - used);
  }
  // When the range opens with a rest, following starts in that rest's chain, and the virtual start
  // state is never entered.
  if (note_is_rest(first)) start = graph.model[1].chain[REST_ENTRY];
  graph.start = start;
  graph.end = end;
  return {start, end};
}
