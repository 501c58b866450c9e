/*
 * Copies each clique and separator form of a component into its saved copy, and back again.
 * build_clique_tree saves right after equilibrium. Recall restores that state and clears each
 * link's out_of_date flag and message count, so propagation starts again from the prior.
 */
#include "engine/prediction/belief_state.h"

#include "engine/core/log.h"
#include "engine/prediction/belief_network.h"
#include "engine/linalg/matrix_pools.h"

void save_belief_state(COMPONENT* comp) {
  log_line("saving state\n");
  // Copies into forms allocated by give_storage, so no new storage is made here.
  for (CLIQUE* c : comp->cliques) QFcopy_into(c->scope.members.form, c->scope.saved);
  for (CLIQUE_SCOPE* s : comp->separators) QFcopy_into(s->members.form, s->saved);
  reset_matrix_buff();
}

void recall_belief_state(COMPONENT* comp) {
  for (CLIQUE* c : comp->cliques) {
    QFcopy_into(c->scope.saved, c->scope.members.form);
    for (int i = 0; i < c->num_links; ++i) {
      c->link[i].out_of_date = 0;
      c->link[i].messages = 0;
    }
  }
  for (CLIQUE_SCOPE* s : comp->separators) QFcopy_into(s->saved, s->members.form);
  reset_matrix_buff();
}

void recall_all_belief_states() {
  log_line("recalling the global belief state\n");
  // A component with an empty network never got a tree and is skipped.
  for (int c = 0; c < belief_network.num_components; ++c)
    if (belief_network.component[c].root) recall_belief_state(&belief_network.component[c]);
}
