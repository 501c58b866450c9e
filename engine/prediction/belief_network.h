// The belief network of the loaded piece: its stores, its components with
// their clique trees, the backbone and the trained laws it was built from.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/prediction/backbone.h"
#include "engine/prediction/belief_nodes.h"
#include "engine/prediction/clique_tree.h"
#include "engine/prediction/trained_model.h"
#include "engine/score/score_model.h"

constexpr int MAX_COMPONENTS = 99;
constexpr int MAX_CUE_POINTS = 100;
constexpr int MAX_SCOPE_DIM = 2 * MAX_POTENTIAL_NODES;

struct COMPONENT {
  BELIEF_NET net;
  std::vector<CLIQUE*> cliques;  // in creation order
  CLIQUE* root = nullptr;        // null until the tree is built
  std::vector<CLIQUE_SCOPE*> separators;
};

// A note's nodes in the network: its observed onset and the backbone state
// at its position; null when the network has none for it.
struct NOTE_NODES {
  BELIEF_NODE* obs = nullptr;
  BELIEF_NODE* bbone = nullptr;
};

// A solo note whose `cue` is set: a phrase of the network starts there.
struct CUE_POINT {
  int32_t solo_index = -1;
};

struct BELIEF_NETWORK {
  // Stores with stable addresses; a build empties them.
  std::deque<BELIEF_NODE> node_store;
  std::deque<POTENTIAL> potential_store;
  std::deque<CLIQUE> clique_store;
  std::deque<CLIQUE_SCOPE> separator_store;

  BELIEF_NET whole;  // every node and potential in creation order
  int32_t num_components = 0;
  COMPONENT component[MAX_COMPONENTS];

  BBONE_LIST backbone;
  TRAINED_MODEL trained;

  // The score's notes' nodes, by note index; a build empties them.
  NOTE_NODES solo_node[MAX_SOLO_NOTES];
  NOTE_NODES accomp_node[MAX_ACCOMP_NOTES];

  // Set by the piece load, before the network is built.
  int32_t num_cue_points = 0;
  CUE_POINT cue_point[MAX_CUE_POINTS];

  // Heap forms of the previous build's cliques and separators, by
  // dimension: heap storage is never freed, so a rebuild reuses it.
  std::vector<QF> spare_forms[MAX_SCOPE_DIM + 1];

  int32_t next_state_number = 0;  // keeps counting across builds
  int64_t messages_sent = 0;      // flows, for tests and reports
};

extern BELIEF_NETWORK belief_network;

// Forgets the network, its trees, the cue points and the trained laws, as
// before a load.
void belief_network_reset();
// Empties the stores, components and notes' nodes for a new build; keeps
// the trained laws, the cue points, the state numbers and the trees' heap
// forms for reuse.
void belief_network_clear_build();

// Heap storage for a form of `dim` coordinates: a spare one, else new.
QF reuse_heap_form(int dim);
