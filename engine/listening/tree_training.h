// Not real-time: allocates.
//
// A feature's quantisation tree learnt from how much of each state class
// the aligned takes put into each quantum: grown by the best entropy split,
// pruned back to the 16 most informative leaves, and given leaf
// probabilities from the counts.
#pragma once

#include <string>
#include <vector>

#include "engine/listening/feature_registry.h"

constexpr int MAX_TRAINED_LEAVES = 16;
constexpr double MIN_SPLIT_GAIN_BITS = 0.001;
constexpr int INITIAL_TREE_DEPTH = 3;  // 8 leaves on the first value

// One feature's table: the mass of every (class, quantum).
struct CLASS_COUNTS {
  int num_classes = 0;
  int num_quanta = 0;
  std::vector<double> mass;  // class * num_quanta + quantum

  double& at(int c, int q) { return mass[static_cast<size_t>(c * num_quanta + q)]; }
  double at(int c, int q) const { return mass[static_cast<size_t>(c * num_quanta + q)]; }
};

// An empty table shaped for feature f.
CLASS_COUNTS empty_counts(int feature);
double total_mass(const CLASS_COUNTS& counts);

// A node of a tree being trained: the box of cells it covers (inclusive
// bounds per value), its class masses and their entropy.
struct TRAIN_NODE {
  int below = -1;
  int above = -1;
  int split = -1;  // the value cut; -1 for a leaf
  int cut = 0;     // first cell of the upper box
  int lo[MAX_FEATURE_DIM] = {};
  int hi[MAX_FEATURE_DIM] = {};
  double mass[MAX_FEATURE_CLASSES] = {};
  double h = 0;
};

struct TRAIN_TREE {
  int feature = 0;
  std::vector<TRAIN_NODE> node;  // node[0] is the root; pruning leaves orphans
};

// m log2 m - sum of m_c log2 m_c over the classes, m their sum: the class
// entropy in bits weighted by the mass.
double mass_entropy(const double* mass, int num_classes);

// Splits every node whose best cut lowers the entropy by more than
// MIN_SPLIT_GAIN_BITS, cuts considered only at cells that carry mass.
TRAIN_TREE grow_tree(int feature, const CLASS_COUNTS& counts);

int count_leaves(const TRAIN_TREE& tree);

// The root's entropy minus that of the leaves: what the leaves tell of the class.
double mutual_info(const TRAIN_TREE& tree);

// While more than `max_leaves` remain, the node with two leaf children whose
// split gains least becomes a leaf. Logs the leaves before and after.
void prune_tree(TRAIN_TREE* tree, int max_leaves);

// Replaces every feature's tree in the registry by the trained ones (one per
// feature, in registry order), cut-offs taken from the quantile tables and
// leaves smoothed by their masses.
void install_trained_trees(const std::vector<TRAIN_TREE>& trees);

// The starting trees: eight leaves on each feature's first value, cut at
// its octiles; leaf j of class c is Binomial(7, p_c) at j, p_c rising from
// 0.1 for the first class to 0.9 for the last, then smoothed.
void install_initial_trees();

// Sends every quantum's masses down feature f's installed tree (each cell as
// the value where it begins) and sets every leaf's probabilities from what
// reached it, `frames` tokens making the counts. Appends the feature's lines
// of "counts.txt" to `report` when it is given.
void recount_leaves(int feature, const CLASS_COUNTS& counts, double frames, std::string* report);
