/*
 * Turns a component's network into a clique tree. Nodes are numbered by maximum cardinality
 * search, fill-in arcs are added from the highest number down, and each run of nested lower sets
 * becomes one clique. Each clique after the first is linked through a separator to an earlier
 * clique. Every potential is then multiplied into the first clique holding its nodes.
 * build_clique_tree runs these steps in order, then equilibrium on the root, then saves the prior;
 * nodes' number, in_frontier and clique fields pass between the steps.
 */
#include "engine/prediction/clique_tree.h"

#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/prediction/belief_network.h"
#include "engine/prediction/belief_state.h"
#include "engine/linalg/matrix_pools.h"
#include "engine/prediction/propagation.h"
#include "engine/linalg/qf_io.h"
#include "engine/linalg/qf_ops.h"
#include "engine/score/score_model.h"

namespace {

// Equal positions are earlier neither way, so a tie keeps the node already chosen.
bool earlier(const BELIEF_NODE* a, const BELIEF_NODE* b) {
  return rat_cmp(a->position, b->position) < 0;
}

int numbered_neighbours(const BELIEF_NODE* n) {
  int count = 0;
  for (int i = 0; i < n->num_neighbours; ++i)
    if (n->neighbours[i]->number >= 0) ++count;
  return count;
}

// Maximum cardinality search; ties go to the strictly earlier position, then
// to the node that joined the frontier first, so a score always numbers the
// same way.
std::vector<BELIEF_NODE*> number_nodes(const BELIEF_NET& net) {
  // The search starts at the earliest node; among equal positions, the first in net.node wins.
  std::vector<BELIEF_NODE*> order;
  if (net.node.empty()) return order;
  BELIEF_NODE* start = net.node[0];
  for (BELIEF_NODE* n : net.node) {
    n->number = -1;
    n->in_frontier = 0;
    if (earlier(n, start)) start = n;
  }
  std::vector<BELIEF_NODE*> frontier;
  // Frontier order is join order, and the scan below keeps the first of equals, which gives the
  // second tie-break.
  auto join = [&](BELIEF_NODE* v) {
    for (int i = 0; i < v->num_neighbours; ++i) {
      BELIEF_NODE* w = v->neighbours[i];
      if (w->number >= 0 || w->in_frontier) continue;
      if (static_cast<int>(frontier.size()) >= MAX_FRONTIER)
        stop_program("frontier list full at %d\n", MAX_FRONTIER);
      w->in_frontier = 1;
      frontier.push_back(w);
    }
  };
  start->number = 0;
  order.push_back(start);
  join(start);
  // Only nodes reachable from the start through neighbour links get a number.
  while (!frontier.empty()) {
    size_t best = 0;
    int best_count = numbered_neighbours(frontier[0]);
    for (size_t i = 1; i < frontier.size(); ++i) {
      int count = numbered_neighbours(frontier[i]);
      // Counts 1, 2, 2 pick the first node with 2, unless the second one is strictly earlier.
      if (count > best_count || (count == best_count && earlier(frontier[i], frontier[best]))) {
        best = i;
        best_count = count;
      }
    }
    BELIEF_NODE* v = frontier[best];
    frontier.erase(frontier.begin() + static_cast<long>(best));
    v->in_frontier = 0;
    v->number = static_cast<int>(order.size());
    order.push_back(v);
    join(v);
  }
  return order;
}

void fill_in(const std::vector<BELIEF_NODE*>& order) {
  // Runs from the highest number down to 1 and links every pair of v's lower-numbered neighbours.
  // Arcs added here are read when lower nodes are reached later.
  for (size_t k = order.size(); k-- > 1;) {
    BELIEF_NODE* v = order[k];
    for (int i = 0; i < v->num_neighbours; ++i)
      for (int j = i + 1; j < v->num_neighbours; ++j) {
        BELIEF_NODE* a = v->neighbours[i];
        BELIEF_NODE* b = v->neighbours[j];
        if (a->number < v->number && b->number < v->number && !are_neighbours(a, b))
          add_undirected_arc(a, b);
      }
  }
}

// v followed by its lower-numbered neighbours.
POTENTIAL lower_set(BELIEF_NODE* v) {
  // A lower set of more than MAX_POTENTIAL_NODES nodes loses the extra ones, with a log line from
  // add_to_scope.
  POTENTIAL c;
  add_to_scope(&c, v);
  for (int i = 0; i < v->num_neighbours; ++i)
    if (v->neighbours[i]->number < v->number) add_to_scope(&c, v->neighbours[i]);
  return c;
}

bool holds(const POTENTIAL& scope, const BELIEF_NODE* n) {
  for (int i = 0; i < scope.num; ++i)
    if (scope.node[i] == n) return true;
  return false;
}

bool subset(const POTENTIAL& a, const POTENTIAL& b) {
  for (int i = 0; i < a.num; ++i)
    if (!holds(b, a.node[i])) return false;
  return true;
}

void add_link(CLIQUE* from, CLIQUE* to, CLIQUE_SCOPE* separator) {
  if (from->num_links >= MAX_CLIQUE_LINKS) {
    log_line("cannot add clique neighbor\n");
    return;
  }
  CLIQUE_LINK& l = from->link[from->num_links++];
  l.neighbour = to;
  l.separator = separator;
  l.out_of_date = 0;
}

// Extends a run while each next lower set contains the current one. Lower sets {a}, {b,a},
// {c,b,a}, {d,c} give the clique {c,b,a}, and a new run starts at d.
void make_cliques(COMPONENT* comp, const std::vector<BELIEF_NODE*>& order) {
  BELIEF_NETWORK& bn = belief_network;
  size_t start = 0;
  while (start < order.size()) {
    POTENTIAL candidate = lower_set(order[start]);
    size_t next = start + 1;
    for (; next < order.size(); ++next) {
      POTENTIAL grown = lower_set(order[next]);
      if (!subset(candidate, grown)) break;
      candidate = grown;
    }
    CLIQUE* c = &bn.clique_store.emplace_back();
    c->scope.members = candidate;
    // The number of the run's first node; nodes numbered below it belong to earlier cliques.
    c->start_number = static_cast<int>(start);
    if (!comp->cliques.empty()) {
      CLIQUE_SCOPE* sep = &bn.separator_store.emplace_back();
      // For {d,c} starting at 3, c is numbered 2, so the separator is {c}.
      for (int i = 0; i < candidate.num; ++i)
        if (candidate.node[i]->number < c->start_number)
          add_to_scope(&sep->members, candidate.node[i]);
      if (sep->members.num == 0) {
        log_line("0 sized intersection\n");
        stop_program("cl->num = %d\n", candidate.num);
      }
      CLIQUE* joined = nullptr;
      // Searches newest first; both links share one separator record.
      for (size_t k = comp->cliques.size(); k-- > 0 && !joined;)
        if (subset(sep->members, comp->cliques[k]->scope.members)) joined = comp->cliques[k];
      if (!joined) stop_program("couldn't find connecting clique\n");
      add_link(c, joined, sep);
      add_link(joined, c, sep);
      comp->separators.push_back(sep);
    }
    // A node in several cliques ends up pointing to the last one created.
    for (int i = 0; i < candidate.num; ++i) candidate.node[i]->clique = c;
    comp->cliques.push_back(c);
    start = next;
  }
  // The last node lies in the last run, so the root is the last clique created.
  comp->root = order.back()->clique;
}

void give_storage(CLIQUE_SCOPE* s) {
  int dim = scope_dim(s->members);
  // Forms are fetched only on a scope's first use; every call resets the working form to
  // QFunif(dim).
  if (!s->members.form.m.el) {
    s->members.form = reuse_heap_form(dim);
    s->saved = reuse_heap_form(dim);
  }
  QFcopy_into(QFunif(dim), s->members.form);
  reset_matrix_buff();
}

}  // namespace

// Picks sub's coordinates out of scope's: with scope [a of dim 2, b of dim 1] and sub [b], L is 1
// by 3 with a 1 in column 2.
MATRIX scope_selection(const POTENTIAL& scope, const POTENTIAL& sub) {
  MATRIX L = Mzeros(scope_dim(sub), scope_dim(scope));
  int row = 0;
  for (int i = 0; i < sub.num; ++i) {
    int col = 0;
    int j = 0;
    while (j < scope.num && scope.node[j] != sub.node[i]) col += scope.node[j++]->dim;
    if (j == scope.num) stop_program("node missing from its clique\n");
    for (int d = 0; d < sub.node[i]->dim; ++d) L.el[row + d][col + d] = 1;
    row += sub.node[i]->dim;
  }
  return L;
}

CLIQUE_LINK* find_link(CLIQUE* from, CLIQUE* to) {
  for (int i = 0; i < from->num_links; ++i)
    if (from->link[i].neighbour == to) return &from->link[i];
  // Null when the two cliques are not linked.
  return nullptr;
}

void init_cliques_with_probs(COMPONENT* comp) {
  // Every form starts from QFunif before any potential is multiplied in.
  for (CLIQUE* c : comp->cliques) give_storage(&c->scope);
  for (CLIQUE_SCOPE* s : comp->separators) give_storage(s);
  // The cliques that hold each node, in creation order: a potential's first
  // clique holding all its nodes is among those holding its first node, a
  // handful, where scanning every clique made the build grow as the square
  // of the piece.
  std::unordered_map<const BELIEF_NODE*, std::vector<CLIQUE*>> holding;
  holding.reserve(comp->net.node.size());
  for (CLIQUE* c : comp->cliques)
    for (int i = 0; i < c->scope.members.num; ++i) holding[c->scope.members.node[i]].push_back(c);
  for (POTENTIAL* p : comp->net.potential) {
    // The home is the first clique, in creation order, that holds all of p's nodes.
    CLIQUE* home = nullptr;
    if (p->num > 0)
      for (CLIQUE* c : holding[p->node[0]])
        if (subset(*p, c->scope.members)) {
          home = c;
          break;
        }
    if (!home) {
      log_line("couldn't find a clique contining potential out of %d cliques\n",
               static_cast<int>(comp->cliques.size()));
      log_line("polarity = numerator\n");
      QFprint(p->form);
      stop_program("couldn't find a clique contining potential\n");
    }
    // The potential's form is promoted into the clique's coordinates through Mt of the selection,
    // then multiplied into the clique's form.
    MATRIX embed = Mt(scope_selection(home->scope.members, *p));
    QF product = QFproduct(QFpromote(p->form, embed), home->scope.members.form);
    QFcopy_into(product, home->scope.members.form);
    reset_matrix_buff();
  }
}

void build_clique_tree(COMPONENT* comp) {
  BELIEF_NET& net = comp->net;
  for (BELIEF_NODE* n : net.node) {
    if (n->kind == SOLO_OBS_NODE && n->note >= score.num_solo)
      stop_program("the solo index out of range s = %d\n", n->note);
  }
  std::vector<BELIEF_NODE*> order = number_nodes(net);
  // An empty network leaves root null, so recall_all_belief_states skips this component.
  if (order.empty()) return;
  fill_in(order);
  make_cliques(comp, order);
  init_cliques_with_probs(comp);
  equilibrium(comp->root);
  save_belief_state(comp);
}
