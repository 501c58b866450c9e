/*
 * Holds the single global feature registry and fills it. register_feature appends features in
 * order, each taking the next rows of the quantile tables. All trees share one node table:
 * reset_tree_nodes empties it and alloc_tree_node hands out its nodes. For each token,
 * quantise_token runs every feature's compute into its values and walks its tree to a leaf.
 * use_uniform_trees instead gives every registered feature a single leaf of ones, so features must
 * be registered first.
 */
#include "engine/listening/feature_registry.h"

#include <memory>

#include "engine/core/stop.h"
#include "engine/listening/classifiers.h"
#include "engine/listening/features.h"

FEATURE_REGISTRY features;

void reset_feature_registry() {
  // Destroying and rebuilding in place returns every count, feature, quantile and node to its
  // default value.
  std::destroy_at(&features);
  std::construct_at(&features);
}

void register_feature(FEATURE_FUNCTION compute, int dim, int index, int num_classes,
                      CLASSIFIER classifier, float weight) {
  // All limits are checked before anything is written, so a rejected feature never leaves a
  // half-filled entry.
  if (dim > MAX_FEATURE_DIM) stop_program("dim greater than %d\n", MAX_FEATURE_DIM);
  if (num_classes > MAX_FEATURE_CLASSES) stop_program("too many sigs %d\n", MAX_FEATURE_CLASSES);
  if (features.num_features >= MAX_FEATURES) stop_program("no more room for features\n");
  if (features.num_values + dim > MAX_FEATURE_VALUES)
    stop_program("only allowed %d differnt attributes\n", MAX_FEATURE_VALUES);
  FEATURE& f = features.feature[features.num_features++];
  f = FEATURE{};
  f.compute = compute;
  f.dim = dim;
  f.index = index;
  // The feature's values take the next dim rows of the quantile table: energy (dim 2) takes rows 0
  // and 1, then bang/slope takes rows 2 and 3.
  f.first_value = features.num_values;
  f.num_classes = num_classes;
  f.classifier = classifier;
  f.weight = weight;
  features.num_values += dim;
}

void register_features() {
  // Weight 0 makes the energy feature's leaves all 1: it is still computed
  // and its tree descended because the model files hold that tree.
  register_feature(energy_feature, 2, 0, 2, energy_signature, ENERGY_WEIGHT);
  register_feature(bang_slope_feature, 2, 0, 9, bang_signature, BANG_WEIGHT);
}

void reset_tree_nodes() {
  features.num_nodes = 0;
  for (int f = 0; f < features.num_features; ++f) features.feature[f].tree = -1;
}

int alloc_tree_node() {
  if (features.num_nodes >= MAX_TREE_NODES) stop_program("out of room in tree nodes");
  features.node[features.num_nodes] = TREE_NODE{};
  return features.num_nodes++;
}

int descend_tree(int root, const float* values) {
  int n = root;
  // A split of -1 marks a leaf, which ends the walk.
  while (features.node[n].split != -1) {
    const TREE_NODE& node = features.node[n];
    // Only a cutoff strictly greater than the value sends it below, so with cutoff 0.5 a value of
    // 0.5 goes above.
    n = node.cutoff > values[node.split] ? node.below : node.above;
  }
  return n;
}

void quantise_token() {
  for (int i = 0; i < features.num_features; ++i) {
    FEATURE& f = features.feature[i];
    f.compute(f.values);
    // A feature whose tree is still -1 gets leaf -1 instead of a walk from node -1.
    f.leaf = f.tree < 0 ? -1 : descend_tree(f.tree, f.values);
  }
}

void use_uniform_trees() {
  reset_tree_nodes();
  for (int i = 0; i < features.num_features; ++i) {
    int n = alloc_tree_node();
    // Each feature gets its own node, so afterwards num_nodes equals num_features. The trailing
    // dist entry (h) keeps the 0 that alloc_tree_node wrote.
    for (int c = 0; c < LEAF_CLASSES; ++c) {
      features.node[n].dist[c] = 1.0f;
      features.node[n].raw[c] = 1.0f;
    }
    features.feature[i].tree = n;
  }
}
