// The junction tree of one component: cliques of at most six nodes linked
// through separators, built by maximum cardinality search.
//
// Built once per network build, never on a real-time thread.
#pragma once

#include "engine/prediction/belief_nodes.h"

constexpr int MAX_CLIQUE_LINKS = 5;
constexpr int MAX_FRONTIER = 1000;

// The scope of a clique or separator with its working form and the form
// saved after the first equilibrium (heap storage, overwritten in place).
struct CLIQUE_SCOPE {
  POTENTIAL members;
  QF saved;
};

struct CLIQUE;

struct CLIQUE_LINK {
  CLIQUE* neighbour = nullptr;
  CLIQUE_SCOPE* separator = nullptr;  // shared by both directions of the link
  int32_t out_of_date = 0;            // the message to `neighbour` must be sent again
  int32_t messages = 0;               // sent since the tree was built or recalled
};

struct CLIQUE {
  int32_t num_links = 0;
  CLIQUE_LINK link[MAX_CLIQUE_LINKS];
  CLIQUE_SCOPE scope;
  int32_t start_number = 0;  // number of the node that opened it
};

struct COMPONENT;

// Triangulates the component, makes its cliques and links, multiplies its
// potentials in, brings it to equilibrium and saves that state.
void build_clique_tree(COMPONENT* component);

// Every clique and separator gets heap forms, set to no information, and
// every potential is multiplied into the first clique that holds its scope.
void init_cliques_with_probs(COMPONENT* component);

// The link of `from` that leads to `to`, or null.
CLIQUE_LINK* find_link(CLIQUE* from, CLIQUE* to);

// The matrix (rows: the sub-scope's coordinates, columns: the scope's)
// that selects `sub`'s nodes out of `scope`'s stacked vector. Temporary pool.
MATRIX scope_selection(const POTENTIAL& scope, const POTENTIAL& sub);
