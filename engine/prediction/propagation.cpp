#include "engine/prediction/propagation.h"

#include "engine/core/stop.h"
#include "engine/prediction/belief_network.h"
#include "engine/linalg/matrix_pools.h"
#include "engine/linalg/qf_ops.h"

namespace {

// Stale messages only ever lie downstream of stale messages: a link u -> v
// out of date means every link v -> w (w != u) is out of date too. Marking
// sets whole subtrees, and a flow clears u -> v only after collecting every
// message into u. So where a link is already out of date, everything beyond
// it is, and the marking stops there: an observation costs the links it
// newly marks, not the whole tree (4000 events are some 10,000 cliques).
void mark_away(CLIQUE* c, CLIQUE* from) {
  for (int i = 0; i < c->num_links; ++i) {
    CLIQUE_LINK& l = c->link[i];
    if (l.neighbour == from || l.out_of_date) continue;
    l.out_of_date = 1;
    mark_away(l.neighbour, c);
  }
}

void mark_all(CLIQUE* c, CLIQUE* from) {
  for (int i = 0; i < c->num_links; ++i) {
    CLIQUE_LINK& l = c->link[i];
    l.out_of_date = 1;
    if (l.neighbour != from) mark_all(l.neighbour, c);
  }
}

POTENTIAL single(const BELIEF_NODE* node) {
  POTENTIAL p;
  p.num = 1;
  p.node[0] = const_cast<BELIEF_NODE*>(node);
  return p;
}

}  // namespace

void equilibrium(CLIQUE* root) {
  if (!root) stop_program("calling equilibrium with null root\n");
  mark_all(root, nullptr);
  collect(root, nullptr);
  distribute(root, nullptr);
}

void collect(CLIQUE* c, CLIQUE* from) {
  for (int i = 0; i < c->num_links; ++i) {
    CLIQUE* n = c->link[i].neighbour;
    if (n == from) continue;
    CLIQUE_LINK* back = find_link(n, c);
    if (!back) stop_program("asymmetrical pointers in collect\n");
    if (!back->out_of_date) continue;
    collect(n, c);
    flow(n, back);
  }
}

void distribute(CLIQUE* c, CLIQUE* from) {
  for (int i = 0; i < c->num_links; ++i) {
    CLIQUE_LINK& l = c->link[i];
    if (l.neighbour == from || !l.out_of_date) continue;
    flow(c, &l);
    distribute(l.neighbour, c);
  }
}

void flow(CLIQUE* sender, CLIQUE_LINK* link) {
  CLIQUE* receiver = link->neighbour;
  CLIQUE_SCOPE* sep = link->separator;
  QF message =
      QFtransform(sender->scope.members.form, scope_selection(sender->scope.members, sep->members));
  MATRIX embed = Mt(scope_selection(receiver->scope.members, sep->members));
  QF fresh = QFpromote(message, embed);
  QF stale = QFpromote(sep->members.form, embed);
  QF updated = QFquotient(QFproduct(fresh, receiver->scope.members.form, true), stale);
  QFcopy_into(updated, receiver->scope.members.form);
  QFcopy_into(message, sep->members.form);
  link->out_of_date = 0;
  ++link->messages;
  ++belief_network.messages_sent;
  reset_matrix_buff();
}

QF node_marginal(const BELIEF_NODE* node) {
  const POTENTIAL& scope = node->clique->scope.members;
  return QFtransform(scope.form, scope_selection(scope, single(node)));
}

void enter_observation(BELIEF_NODE* node, double value) {
  CLIQUE* c = node->clique;
  MATRIX embed = Mt(scope_selection(c->scope.members, single(node)));
  QF seen = QFpromote(QFfix_coord(node->dim, 0, value), embed);
  QFcopy_into(QFproduct(seen, c->scope.members.form), c->scope.members.form);
  mark_away(c, nullptr);
  reset_matrix_buff();
}
