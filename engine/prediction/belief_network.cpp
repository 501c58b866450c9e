/*
 * Holds the one network of the loaded piece and the two ways of emptying it. clear_build readies a
 * rebuild; reset readies a new load and also drops the trained laws, the cue points and the state
 * counter. Before the stores are cleared, every clique's and separator's heap forms are set aside
 * by dimension, so reuse_heap_form hands them to the next build.
 */
#include "engine/prediction/belief_network.h"

#include <algorithm>

BELIEF_NETWORK belief_network;

namespace {

// A scope whose form was never given elements has nothing to keep; otherwise its working form and
// its saved copy both go to the list for its dimension.
void keep_forms(CLIQUE_SCOPE& s) {
  if (!s.members.form.m.el) return;
  int dim = QFdim(s.members.form);
  belief_network.spare_forms[dim].push_back(s.members.form);
  belief_network.spare_forms[dim].push_back(s.saved);
}

}  // namespace

QF reuse_heap_form(int dim) {
  std::vector<QF>& spare = belief_network.spare_forms[dim];
  // Spare forms are handed out last in, first out.
  if (spare.empty()) return QFnew_heap(dim);
  QF form = spare.back();
  spare.pop_back();
  return form;
}

void belief_network_clear_build() {
  BELIEF_NETWORK& bn = belief_network;
  for (int c = 0; c < bn.num_components; ++c) bn.component[c] = COMPONENT{};
  bn.num_components = 0;
  bn.whole = BELIEF_NET{};
  // Forms are kept before the clique and separator stores are cleared, since the forms are reached
  // only through those records.
  for (CLIQUE& c : bn.clique_store) keep_forms(c.scope);
  for (CLIQUE_SCOPE& s : bn.separator_store) keep_forms(s);
  bn.separator_store.clear();
  bn.clique_store.clear();
  bn.potential_store.clear();
  bn.node_store.clear();
  bn.backbone.num = 0;
  bn.messages_sent = 0;
  std::fill(std::begin(bn.solo_node), std::end(bn.solo_node), NOTE_NODES{});
  std::fill(std::begin(bn.accomp_node), std::end(bn.accomp_node), NOTE_NODES{});
}

void belief_network_reset() {
  belief_network_clear_build();
  belief_network.trained = TRAINED_MODEL{};
  belief_network.next_state_number = 0;
  belief_network.num_cue_points = 0;
  std::fill(std::begin(belief_network.cue_point), std::end(belief_network.cue_point), CUE_POINT{});
}
