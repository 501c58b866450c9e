/*
 * Builds the piece's belief network as a chain over the backbone's events. Each event gets a
 * two-coordinate state node (time, tempo), either opened by a phrase start or reached from the
 * previous state through an update or exchange node, plus observation nodes for its solo and
 * accompaniment notes. BUILD carries the previous state and the last trainable node from one event
 * to the next, so the events must be visited in backbone order. Trained laws are checked against
 * node tags before use, and at the end the network is cut into connected components.
 */
#include "engine/prediction/network_build.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/prediction/belief_network.h"
#include "engine/linalg/matrix_pools.h"
#include "engine/prediction/node_laws.h"
#include "engine/linalg/qf_ops.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"
#include "engine/score/tempo.h"

namespace {

void set_tag(BELIEF_NODE* node, const char* name) {
  // The tag joins the kind name and the position, and it is what follows_previous compares with
  // the trained model's stored tags.
  std::snprintf(node->tag, sizeof node->tag, "%s_%s", name, pos_string(node->position).c_str());
}

// Moves the previous state (time, tempo) forward: time advances by length × tempo and tempo
// carries over, or drops to 0 on a reset so the exchange law alone sets it. For example, length
// 0.25 at 2 s per whole note moves time by 0.5 s.
MATRIX step_map(float length, bool keeps_tempo) {
  MATRIX A = Mzeros(2, 2);
  A.el[0][0] = 1;
  A.el[0][1] = length;
  A.el[1][1] = keeps_tempo ? 1 : 0;
  return A;
}

// The score-change check: a trained update is only trusted when the law
// stored before it belongs to the step before it, so that an edited score
// does not pick up laws trained for other notes.
bool follows_previous(const TRAINED_MODEL& trained, int index,
                      const BELIEF_NODE* previous_trainable) {
  // The first trained law has nothing before it to check.
  if (index == 0) return true;
  return previous_trainable && trained.tag[index - 1] == previous_trainable->tag;
}

struct BUILD {
  const TRAINED_MODEL& trained;
  BELIEF_NET* net;
  ACCOMP_EVIDENCE accomp_evidence;
  TRAINED_TAG_INDEX trained_at = index_trained_tags(trained);
  BELIEF_NODE* previous_state = nullptr;
  BELIEF_NODE* previous_trainable = nullptr;
  bool ok = true;

  // A failed add only marks the build; later nodes are still made so the pass finishes, and the
  // caller gets 0.
  void add(POTENTIAL* p) {
    if (!add_potential(net, p)) ok = false;
  }

  BELIEF_NODE* phrase_start(const BBONE_EVENT& e, float tempo) {
    BELIEF_NODE* x = alloc_belief_node(2, BBONE_PHRASE_START_NODE, e.position, net, 0);
    set_tag(x, "bbone_phrase_start");
    // Stored in the permanent pool because the temporary pool is reset after every event.
    x->default_law = QFcopy_perm(stored_default_law(x->kind, tempo, 0));
    int i = trained_qf_index(x, trained, &trained_at);
    // A fixed tempo setting at a phrase start overrides any trained law.
    bool fixed = e.has_tempo_setting && e.tempo_fixed;
    add(make_unary_potential(x,
                             i >= 0 && !fixed ? trained.law[i] : default_phrase_start_law(tempo)));
    // Phrase starts are trainable too, so the next step's trained law is checked against this
    // node.
    previous_trainable = x;
    return x;
  }

  BELIEF_NODE* step(const BBONE_EVENT& e, float tempo, float length) {
    // An accompaniment or solo exchange, or a tempo setting, makes a reset step, and tempo is then
    // not carried over from the previous state.
    bool reset = e.axchg || e.sxchg || e.has_tempo_setting;
    BELIEF_NODE* x = alloc_belief_node(2, BBONE_STATE_NODE, e.position, net, length);
    BELIEF_NODE* u =
        alloc_belief_node(2, reset ? BBONE_XCHG_NODE : BBONE_UPDATE_NODE, e.position, net, length);
    set_tag(u, reset ? "bbone_xchg" : "bbone_update");
    u->default_law = QFcopy_perm(stored_default_law(u->kind, tempo, length));
    int i = trained_qf_index(u, trained, &trained_at);
    bool use_trained = i >= 0;
    // The law stored just before index i must belong to this chain's previous trainable node;
    // otherwise the score has changed around this step.
    if (use_trained && !follows_previous(trained, i, previous_trainable)) {
      log_line("appears to be change in score --- not using trained model for %s\n", u->tag);
      use_trained = false;
    }
    // A fixed tempo setting wins over training even when the tags match.
    if (reset && e.has_tempo_setting && e.tempo_fixed) use_trained = false;
    QF law;
    if (use_trained) {
      law = trained.law[i];
    } else if (reset) {
      // The setting's own tempo if there is one, otherwise the score's tempo at this position.
      float T = e.has_tempo_setting ? e.tempo_setting : tempo;
      log_line("tempo fixed to %f at %d/%d %s %s\n", T, e.position.num, e.position.den, u->tag,
               pos_string(e.position).c_str());
      law = default_xchg_law(T);
    } else {
      law = default_update_law(tempo, length);
    }
    add(make_unary_potential(u, law));
    // A step is built only for k > 0 and no cue, so previous_state is always the state node of the
    // event just before.
    add(make_two_parent_potential(previous_state, u, x, step_map(length, !reset), Miden(2),
                                    QFpoint(Mzeros(2, 1))));
    previous_trainable = u;
    return x;
  }

  void observations(const BBONE_EVENT& e, BELIEF_NODE* x) {
    // Picks out the time coordinate of the state, so observations never see tempo.
    MATRIX time_only = Mzeros(1, 2);
    time_only.el[0][0] = 1;
    if (e.solo_note >= 0) {
      const SOLO_NOTE& note = score.solo[e.solo_note];
      BELIEF_NODE* s = alloc_belief_node_pot(1, SOLO_OBS_NODE, e.solo_note, net);
      s->position = e.position;
      s->place = rat_to_float(e.position);
      s->note_name = note.name;
      add(make_conditional_potential(x, s, time_only, solo_observation_variance(e.solo_note, e)));
      // Keeps both the observation node and its backbone state, so either can be found by note
      // index.
      belief_network.solo_node[e.solo_note] = {s, x};
    }
    if (e.accomp_note >= 0) {
      const ACCOMP_NOTE& note = score.accomp[e.accomp_note];
      BELIEF_NODE* a = alloc_belief_node_pot(1, ACCOMP_OBS_NODE, e.accomp_note, net);
      a->position = e.position;
      a->place = rat_to_float(e.position);
      a->note_name = note.name;
      MATRIX v = Mnew(1, 1);
      // Notes from the orchestra recording get the leading variance; in a performance each note's
      // variance comes from its cue and lead flags.
      v.el[0][0] = accomp_evidence == ACCOMP_AS_PERFORMANCE
                       ? performed_accomp_variance()
                       : accomp_observation_variance(e.accomp_note, e);
      add(make_conditional_potential(x, a, time_only, QFmv(Mzeros(1, 1), v)));
      belief_network.accomp_node[e.accomp_note] = {a, x};
    }
  }
};

// Several notes can share an entry only through merging, which keeps the
// first of each list; later notes at the same position find their node here.
void link_unmerged_notes() {
  // A later note at the same position as the one before, with no node of its own, copies that
  // entry; going forward lets a run of three or more notes share the first one's nodes.
  NOTE_NODES* solo = belief_network.solo_node;
  for (int s = 1; s < score.num_solo; ++s)
    if (!solo[s].obs && rat_cmp(score.solo[s].wholerat, score.solo[s - 1].wholerat) == 0)
      solo[s] = solo[s - 1];
  NOTE_NODES* accomp = belief_network.accomp_node;
  for (int a = 1; a < score.num_accomp; ++a)
    if (!accomp[a].obs && rat_cmp(score.accomp[a].wholerat, score.accomp[a - 1].wholerat) == 0)
      accomp[a] = accomp[a - 1];
}

}  // namespace

int add_composite_graph_xchg(const TRAINED_MODEL& trained, ACCOMP_EVIDENCE accomp) {
  // Emptying the permanent pool ends every law of any earlier build, so nothing from that build
  // may still be in use.
  reset_perm_matrix_buff();
  belief_network_clear_build();

  BBONE_LIST& list = belief_network.backbone;
  build_backbone(&list);
  if (score.num_tempo == 0) stop_program("no tempo information\n");

  BUILD build{trained, &belief_network.whole, accomp};
  for (int k = 0; k < list.num; ++k) {
    const BBONE_EVENT& e = list.event[k];
    // Every event must lie at or after the first tempo setting.
    if (rat_cmp(score.tempo[0].wholerat, e.position) > 0)
      stop_program("no tempo for %d/%d\n", e.position.num, e.position.den);
    float tempo = tempo_at(e.position);
    BELIEF_NODE* x;
    // The first event and every cue open a new phrase with no link to the state before it, so each
    // phrase becomes its own component.
    if (k == 0 || e.cue) {
      x = build.phrase_start(e, tempo);
    } else {
      // Length in whole notes since the previous event; an event at 3/4 after one at 1/2 gives
      // 0.25.
      float length = rat_to_float(rat_sub(e.position, list.event[k - 1].position));
      x = build.step(e, tempo, length);
    }
    build.observations(e, x);
    build.previous_state = x;
    // Temporary matrices are dropped after every event.
    reset_matrix_buff();
  }
  link_unmerged_notes();
  find_components();
  return build.ok ? 1 : 0;
}

void find_components() {
  BELIEF_NETWORK& bn = belief_network;
  for (BELIEF_NODE* n : bn.whole.node) {
    n->visited = 0;
    n->component = -1;
  }
  bn.num_components = 0;
  std::vector<BELIEF_NODE*> stack;
  // Iterative depth-first search over neighbours; a node is marked when pushed, so it enters the
  // stack only once.
  for (BELIEF_NODE* start : bn.whole.node) {
    if (start->visited) continue;
    // The component table has a fixed size, and overflowing it stops the program.
    if (bn.num_components >= MAX_COMPONENTS) stop_program("no more room for phrase\n");
    int c = bn.num_components++;
    stack.push_back(start);
    start->visited = 1;
    while (!stack.empty()) {
      BELIEF_NODE* n = stack.back();
      stack.pop_back();
      n->component = c;
      for (int i = 0; i < n->num_neighbours; ++i)
        if (!n->neighbours[i]->visited) {
          n->neighbours[i]->visited = 1;
          stack.push_back(n->neighbours[i]);
        }
    }
  }
  // Each component keeps its nodes in creation order.
  for (BELIEF_NODE* n : bn.whole.node) bn.component[n->component].net.node.push_back(n);
  for (POTENTIAL* p : bn.whole.potential)
    bn.component[p->node[0]->component].net.potential.push_back(p);
  for (int c = 0; c < bn.num_components; ++c)
    log_line("component %d has %d nodes and %d potentials\n", c,
             static_cast<int>(bn.component[c].net.node.size()),
             static_cast<int>(bn.component[c].net.potential.size()));
  log_line("a total of %d potentials\n", static_cast<int>(bn.whole.potential.size()));
}
