// The records of the belief network: nodes (one variable each), potentials
// (one factor each), nets, and the arcs between nodes.
//
// Built when a piece is opened or retrained, never on a real-time thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/linalg/qf.h"
#include "engine/score/rat.h"

constexpr int MAX_NODE_LINKS = 30;      // children, parents, neighbours each
constexpr int MAX_POTENTIAL_NODES = 6;  // scope of a potential, clique or separator
constexpr int MAX_NET_NODES = 40000;
constexpr int MAX_NET_POTENTIALS = 40000;
constexpr int NODE_TAG_CHARS = 96;

enum NODE_KIND : int32_t {
  SOLO_OBS_NODE = 1,
  ACCOMP_OBS_NODE = 8,
  BBONE_UPDATE_NODE = 22,
  BBONE_STATE_NODE = 23,
  BBONE_PHRASE_START_NODE = 24,
  BBONE_XCHG_NODE = 25,
};

struct CLIQUE;

struct BELIEF_NODE {
  int32_t num_children = 0;
  BELIEF_NODE* children[MAX_NODE_LINKS] = {};
  int32_t num_parents = 0;
  BELIEF_NODE* parents[MAX_NODE_LINKS] = {};
  MATRIX arc[MAX_NODE_LINKS];  // coefficient matrix of each parent's arc (heap)
  int32_t num_neighbours = 0;
  BELIEF_NODE* neighbours[MAX_NODE_LINKS] = {};
  int32_t dim = 0;
  int32_t state_number = 0;  // unique over the program run
  CLIQUE* clique = nullptr;
  int32_t component = -1;
  int32_t visited = 0;
  float place = 0;  // the position as a float
  int32_t kind = 0;
  int32_t note = -1;  // the observed solo or accompaniment note
  int32_t trainable = 0;
  int32_t trained_found = 0;
  char tag[NODE_TAG_CHARS] = {};  // trainable nodes only
  QF* distribution = nullptr;     // the form of its one-node potential
  QF default_law;                 // trainable nodes: the untrained law (permanent pool)
  RAT position;
  const char* note_name = nullptr;

  // Working marks of the clique tree construction.
  int32_t number = -1;
  int32_t in_frontier = 0;
};

struct POTENTIAL {
  int32_t num = 0;
  BELIEF_NODE* node[MAX_POTENTIAL_NODES] = {};
  QF form;
  int32_t conditional = 0;
  int32_t unary = 0;
};

// Node and potential lists of a whole network or of one component. The
// records themselves live in the network's stores.
struct BELIEF_NET {
  std::vector<BELIEF_NODE*> node;
  std::vector<POTENTIAL*> potential;
};

// Appends `n` to the scope; a seventh node prints "out of room in clique"
// and leaves the scope unchanged.
void add_to_scope(POTENTIAL* p, BELIEF_NODE* n);
int scope_dim(const POTENTIAL& p);

// A node of `dimension` and `kind` at `position`, appended to `net`.
// `length` is unused by the build and kept for the operation's shape.
BELIEF_NODE* alloc_belief_node(int dimension, int kind, RAT position, BELIEF_NET* net,
                               float length);
// An observation node of `kind` for note `note_index`.
BELIEF_NODE* alloc_belief_node_pot(int dimension, int kind, int note_index, BELIEF_NET* net);

void add_undirected_arc(BELIEF_NODE* a, BELIEF_NODE* b);
void add_belief_arc(BELIEF_NODE* parent, BELIEF_NODE* child, MATRIX A);
bool are_neighbours(const BELIEF_NODE* a, const BELIEF_NODE* b);

// Child-given-parents potentials with form QFconditional([A] or [A1 | A2], noise).
POTENTIAL* make_conditional_potential(BELIEF_NODE* parent, BELIEF_NODE* child, MATRIX A, QF noise);
POTENTIAL* make_two_parent_potential(BELIEF_NODE* parent1, BELIEF_NODE* parent2,
                                       BELIEF_NODE* child, MATRIX A1, MATRIX A2, QF noise);
POTENTIAL* make_unary_potential(BELIEF_NODE* node, QF law);

// Appends to `net`, moving the form into the permanent pool and making all
// its nodes neighbours. 0 when the list is full.
int add_potential(BELIEF_NET* net, POTENTIAL* p);
