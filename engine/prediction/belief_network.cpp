#include "engine/prediction/belief_network.h"

BELIEF_NETWORK belief_network;

void belief_network_clear_build() {
  BELIEF_NETWORK& bn = belief_network;
  for (int c = 0; c < bn.num_components; ++c) bn.component[c] = COMPONENT{};
  bn.num_components = 0;
  bn.whole = BELIEF_NET{};
  bn.separator_store.clear();
  bn.clique_store.clear();
  bn.potential_store.clear();
  bn.node_store.clear();
  bn.backbone.num = 0;
  bn.messages_sent = 0;
}

void belief_network_reset() {
  belief_network_clear_build();
  belief_network.trained = TRAINED_MODEL{};
  belief_network.next_state_number = 0;
}
