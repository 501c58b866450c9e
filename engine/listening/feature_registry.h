// Real-time: quantise_token and descend_tree allocate nothing, take no lock,
// touch no disk.
//
// The registered features, each with its quantisation tree: every token
// each feature's vector is sent down its tree to a leaf holding one
// probability per state class.
#pragma once

#include <cstdint>

constexpr int MAX_FEATURES = 70;
constexpr int MAX_FEATURE_VALUES = 50;  // over all features
constexpr int MAX_FEATURE_DIM = 5;
constexpr int MAX_FEATURE_CLASSES = 20;
constexpr int LEAF_CLASSES = 40;  // a leaf's distribution, then h
constexpr int NUM_QUANTILES = 100;
constexpr int MAX_TREE_NODES = 4096;  // all trees together

using FEATURE_FUNCTION = void (*)(float* values);

// Maps a graph state and the token's context to a class. The accompaniment
// spectrum and notes are part of the interface but no classifier reads them.
using CLASSIFIER = int (*)(int position, int note, const float* accomp_spectrum, int kind,
                           int pitch, int prev_pitch, const void* accomp_notes, float onset_age,
                           int index);

struct TREE_NODE {
  int32_t below = -1;  // child for values below the cut-off
  int32_t above = -1;  // child for values at or above it
  int32_t split = -1;  // value tested; -1 for a leaf
  float cutoff = 0;
  float dist[LEAF_CLASSES + 1] = {};  // per class p^weight, then h
  float raw[LEAF_CLASSES] = {};       // per class p as read, for writing back
};

struct FEATURE {
  FEATURE_FUNCTION compute = nullptr;
  int dim = 0;
  int index = 0;        // passed to the classifier
  int first_value = 0;  // its first row of the quantile tables
  int tree = -1;        // root node
  int num_classes = 0;
  CLASSIFIER classifier = nullptr;
  float weight = 1;
  float values[MAX_FEATURE_DIM] = {};  // this token's vector
  int leaf = -1;                       // this token's leaf
};

struct FEATURE_REGISTRY {
  int num_features = 0;
  FEATURE feature[MAX_FEATURES];
  int num_values = 0;
  float quantile[MAX_FEATURE_VALUES][NUM_QUANTILES] = {};
  int num_nodes = 0;
  TREE_NODE node[MAX_TREE_NODES];
};

extern FEATURE_REGISTRY features;

// Empties the registry (tests).
void reset_feature_registry();

// Appends a feature; limits stop the program with their messages.
void register_feature(FEATURE_FUNCTION compute, int dim, int index, int num_classes,
                      CLASSIFIER classifier, float weight);

// How much each feature's leaves count in the frame likelihood. The energy
// feature's tree is kept but decides nothing: a microphone's level differs
// from the takes a model was trained on. The bang/slope leaves count at face
// value: tempered to a tenth, a leaf where a re-struck note is eight times
// likelier than a held one moved the likelihood by under a fifth, and almost
// no repeated pitch was heard.
constexpr float ENERGY_WEIGHT = 0.0f;
constexpr float BANG_WEIGHT = 1.0f;

// The system's features, in the order the model files hold their trees:
// energy (2 values, 2 classes) and bang/slope (2 values, 9 classes).
void register_features();

// Tree nodes come from one table, emptied before a model is read.
void reset_tree_nodes();
int alloc_tree_node();

// The leaf that `values` reach from `root`.
int descend_tree(int root, const float* values);

// Every feature: compute its vector and keep the leaf it reaches.
void quantise_token();

// Gives every feature a one-leaf tree whose probabilities are all 1, so
// that only the spectrum decides.
void use_uniform_trees();
