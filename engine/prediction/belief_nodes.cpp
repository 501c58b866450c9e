/*
 * Creates the network's nodes and potentials in the network's deques, whose elements keep their
 * addresses as the stores grow. Each node gets a state number that keeps counting across builds.
 * Each potential links its child to its parents by arcs, and each arc keeps a heap copy of its
 * coefficient matrix. add_potential is the step that completes a form, checks its precision and
 * moves it to the permanent pool. It also makes all of the potential's nodes neighbours, the
 * undirected graph the clique tree is later built from.
 */
#include "engine/prediction/belief_nodes.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/prediction/belief_network.h"
#include "engine/linalg/matrix_io.h"
#include "engine/linalg/matrix_pools.h"
#include "engine/linalg/qf_ops.h"
#include "engine/score/positions.h"

namespace {

// A two-parent arc longer than this many whole notes, or one going backwards, is logged but still
// built.
constexpr double LONG_ARC_WHOLE_NOTES = 5;
// A completed precision matrix whose norm exceeds this stops the program.
constexpr double LARGEST_PRECISION = 10000000;

// emplace_back on the deque leaves earlier nodes in place, so the pointers held in net->node and
// in every link stay valid.
BELIEF_NODE* new_node(int dimension, int kind, BELIEF_NET* net) {
  if (static_cast<int>(net->node.size()) >= MAX_NET_NODES)
    stop_program("out of room in alloc_belief_node\n");
  BELIEF_NODE& n = belief_network.node_store.emplace_back();
  n.dim = dimension;
  n.kind = kind;
  n.state_number = belief_network.next_state_number++;
  // Only update, phrase-start and exchange nodes are trainable; state and observation nodes never
  // are.
  n.trainable =
      kind == BBONE_UPDATE_NODE || kind == BBONE_PHRASE_START_NODE || kind == BBONE_XCHG_NODE;
  net->node.push_back(&n);
  return &n;
}

void add_neighbour(BELIEF_NODE* a, BELIEF_NODE* b) {
  // Duplicates are ignored, so a pair linked both by a belief arc and by a shared potential is
  // counted once.
  if (are_neighbours(a, b)) return;
  if (a->num_neighbours >= MAX_NODE_LINKS)
    stop_program("can't add another undirected arc %d\n", MAX_NODE_LINKS);
  a->neighbours[a->num_neighbours++] = b;
}

}  // namespace

void add_to_scope(POTENTIAL* p, BELIEF_NODE* n) {
  // When the scope is full the node is dropped, and add_potential then logs that the form's
  // dimension differs from the scope's.
  if (p->num >= MAX_POTENTIAL_NODES) {
    log_line("out of room in clique\n");
    return;
  }
  p->node[p->num++] = n;
}

// Nodes of dimension 2 and 1 give 3: the size of the potential's form.
int scope_dim(const POTENTIAL& p) {
  int d = 0;
  for (int i = 0; i < p.num; ++i) d += p.node[i]->dim;
  return d;
}

BELIEF_NODE* alloc_belief_node(int dimension, int kind, RAT position, BELIEF_NET* net,
                               float /*length*/) {
  switch (kind) {
    case BBONE_UPDATE_NODE:
    case BBONE_STATE_NODE:
    case BBONE_PHRASE_START_NODE:
    case BBONE_XCHG_NODE:
      break;
    default:
      stop_program("can't handle this type in alloc_belief_node_pot_rat\n");
  }
  BELIEF_NODE* n = new_node(dimension, kind, net);
  n->position = position;
  // The float copy serves the arc-length check in make_two_parent_potential.
  n->place = rat_to_float(position);
  return n;
}

BELIEF_NODE* alloc_belief_node_pot(int dimension, int kind, int note_index, BELIEF_NET* net) {
  if (kind != SOLO_OBS_NODE && kind != ACCOMP_OBS_NODE)
    stop_program("unknown type (%d) in alloc_belief_node_pot\n", kind);
  BELIEF_NODE* n = new_node(dimension, kind, net);
  n->note = note_index;
  return n;
}

bool are_neighbours(const BELIEF_NODE* a, const BELIEF_NODE* b) {
  for (int i = 0; i < a->num_neighbours; ++i)
    if (a->neighbours[i] == b) return true;
  return false;
}

void add_undirected_arc(BELIEF_NODE* a, BELIEF_NODE* b) {
  add_neighbour(a, b);
  add_neighbour(b, a);
}

void add_belief_arc(BELIEF_NODE* parent, BELIEF_NODE* child, MATRIX A) {
  if (parent == child) stop_program("can't add arc to self\n");
  if (parent->num_children >= MAX_NODE_LINKS || child->num_parents >= MAX_NODE_LINKS) {
    log_line("to position is %s\n", pos_string(child->position).c_str());
    log_line("from position is %s\n", pos_string(parent->position).c_str());
    log_line("can't add another belief arc here (%d)\n", MAX_NODE_LINKS);
    stop_program("node %s leads to too many others\n note type is %d\n",
                 pos_string(parent->position).c_str(), parent->kind);
  }
  parent->children[parent->num_children++] = child;
  // The arc is stored before num_parents is incremented, so arc[i] always belongs to parents[i].
  child->arc[child->num_parents] = Mcopy_heap(A);
  child->parents[child->num_parents++] = parent;
  add_undirected_arc(parent, child);
}

POTENTIAL* make_conditional_potential(BELIEF_NODE* parent, BELIEF_NODE* child, MATRIX A, QF noise) {
  // A must be child-dim by parent-dim, and the noise form child-dim.
  if (A.rows != child->dim || A.cols != parent->dim || QFdim(noise) != child->dim)
    stop_program("dimension disagreement in make_conditional_potential\n");
  POTENTIAL& p = belief_network.potential_store.emplace_back();
  add_to_scope(&p, parent);
  add_to_scope(&p, child);
  // The form's coordinates follow the scope order, parent first, then child.
  p.form = QFconditional(A, noise);
  p.conditional = 1;
  add_belief_arc(parent, child, A);
  return &p;
}

POTENTIAL* make_two_parent_potential(BELIEF_NODE* parent1, BELIEF_NODE* parent2,
                                       BELIEF_NODE* child, MATRIX A1, MATRIX A2, QF noise) {
  if (A1.rows != child->dim || A2.rows != child->dim || A1.cols != parent1->dim ||
      A2.cols != parent2->dim || QFdim(noise) != child->dim)
    stop_program("dimension disagreement in make_two_parent_potential\n");
  // The distance in whole notes from the first parent to the child.
  double d = child->place - parent1->place;
  if (d > LONG_ARC_WHOLE_NOTES || d < 0)
    log_line("this is a long arc (d = %f) from %s \n", d, pos_string(parent1->position).c_str());
  POTENTIAL& p = belief_network.potential_store.emplace_back();
  add_to_scope(&p, parent1);
  add_to_scope(&p, parent2);
  add_to_scope(&p, child);
  // The two matrices are joined as parent1 then parent2, matching the scope order; both have
  // child-dim rows, as checked above.
  p.form = QFconditional(Mcat(A1, A2), noise);
  p.conditional = 1;
  add_belief_arc(parent1, child, A1);
  add_belief_arc(parent2, child, A2);
  return &p;
}

POTENTIAL* make_unary_potential(BELIEF_NODE* node, QF law) {
  POTENTIAL& p = belief_network.potential_store.emplace_back();
  add_to_scope(&p, node);
  // The law is taken without a dimension check; add_potential compares it with the scope and logs
  // a mismatch.
  p.form = law;
  p.unary = 1;
  return &p;
}

int add_potential(BELIEF_NET* net, POTENTIAL* p) {
  if (static_cast<int>(net->potential.size()) >= MAX_NET_POTENTIALS) {
    log_line("out of room in add_potential\n");
    // A refused potential is neither listed nor linked, so its nodes gain no neighbours from it.
    return 0;
  }
  int dim = scope_dim(*p);
  if (QFdim(p->form) != dim)
    log_line("misspecified clique potential (%d != %d)\n", QFdim(p->form), dim);
  // Precision is checked on the completed form, the one that is kept.
  QF form = QFcomplete(p->form);
  if (Mnorm(form.S) > LARGEST_PRECISION) {
    Mprint(form.S);
    stop_program("ay carumba\n");
  }
  p->form = QFcopy_perm(form);
  // Every pair is linked; three nodes give arcs 0-1, 0-2 and 1-2, which makes the scope a clique
  // of the graph.
  for (int i = 0; i < p->num; ++i)
    for (int j = i + 1; j < p->num; ++j) add_undirected_arc(p->node[i], p->node[j]);
  // The pointer aims into the potential held in the deque, whose address stays fixed for the
  // build.
  if (p->num == 1 && p->node[0]->trainable) p->node[0]->distribution = &p->form;
  net->potential.push_back(p);
  return 1;
}
