/*
 * Trains per-feature quantisation trees over a grid of cells. grow_tree splits boxes of cells at
 * the cut that most lowers mass-weighted class entropy, prune_tree merges the weakest pairs of
 * leaves, and install_trained_trees copies the result into the shared feature registry with
 * smoothed leaf probabilities. install_initial_trees builds fixed eight-leaf trees with binomial
 * leaf values instead, and recount_leaves re-estimates an installed tree's leaves from new counts.
 * Both installers call reset_tree_nodes before allocating. All entropies here are bits multiplied
 * by mass.
 */
#include "engine/listening/tree_training.h"

#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/listening/feature_quanta.h"

namespace {

// The cells of every quantum of a feature, value 0 first.
struct GRID {
  int dim = 0;
  int cells = 0;
  int num_quanta = 0;
  std::vector<int> cell;  // quantum * dim + value

  int at(int q, int d) const { return cell[static_cast<size_t>(q * dim + d)]; }
};

// Decodes each quantum index as base-`cells` digits, value 0 least significant: with 4 cells and
// dim 2, quantum 6 is cells (2, 1).
GRID grid_of(int feature) {
  GRID g;
  g.dim = features.feature[feature].dim;
  g.cells = cells_per_value(g.dim);
  g.num_quanta = num_quanta(g.dim);
  g.cell.resize(static_cast<size_t>(g.num_quanta * g.dim));
  for (int q = 0; q < g.num_quanta; ++q) {
    int rest = q;
    for (int d = 0; d < g.dim; ++d) {
      g.cell[static_cast<size_t>(q * g.dim + d)] = rest % g.cells;
      rest /= g.cells;
    }
  }
  return g;
}

// Both bounds of the box are inclusive on every value.
bool in_box(const GRID& g, int q, const TRAIN_NODE& n) {
  for (int d = 0; d < g.dim; ++d)
    if (g.at(q, d) < n.lo[d] || g.at(q, d) > n.hi[d]) return false;
  return true;
}

void grow(TRAIN_TREE* tree, int id, const GRID& g, const CLASS_COUNTS& counts) {
  const int C = counts.num_classes;
  // Works on a copy and writes it back, because the push_backs below can reallocate tree->node and
  // invalidate a reference.
  TRAIN_NODE n = tree->node[static_cast<size_t>(id)];
  // Per value, the class masses of each of its cells within the box.
  std::vector<double> marginal(static_cast<size_t>(g.dim * g.cells * C), 0.0);
  auto slot = [&](int d, int cell, int c) -> double& {
    return marginal[static_cast<size_t>((d * g.cells + cell) * C + c)];
  };
  for (int c = 0; c < C; ++c) n.mass[c] = 0;
  for (int q = 0; q < g.num_quanta; ++q) {
    if (!in_box(g, q, n)) continue;
    for (int c = 0; c < C; ++c) {
      double m = counts.at(c, q);
      if (m == 0) continue;
      n.mass[c] += m;
      for (int d = 0; d < g.dim; ++d) slot(d, g.at(q, d), c) += m;
    }
  }
  n.h = mass_entropy(n.mass, C);

  // Starting from the node's own entropy means only a cut that lowers it can be chosen.
  double best = n.h;
  int best_value = -1, best_cut = 0;
  for (int d = 0; d < g.dim; ++d) {
    double lower[MAX_FEATURE_CLASSES] = {}, upper[MAX_FEATURE_CLASSES];
    // lower accumulates cells lo … cut − 1 as the cut moves up; upper is the rest of the node's
    // mass.
    for (int cut = n.lo[d] + 1; cut <= n.hi[d]; ++cut) {
      double cell_mass = 0;
      for (int c = 0; c < C; ++c) {
        lower[c] += slot(d, cut - 1, c);
        cell_mass += slot(d, cut, c);
      }
      // When cell `cut` is empty, moving the cut one cell higher gives the same two masses.
      // Skipping these cuts puts the upper box's start at a cell that carries data.
      if (cell_mass <= 0) continue;
      for (int c = 0; c < C; ++c) upper[c] = n.mass[c] - lower[c];
      // Mass-weighted entropies add, so the two parts' sum compares directly with n.h.
      double cost = mass_entropy(lower, C) + mass_entropy(upper, C);
      if (cost < best) {
        best = cost;
        best_value = d;
        best_cut = cut;
      }
    }
  }
  // A node that stays a leaf keeps its masses and entropy; only its split remains −1.
  if (best_value < 0 || n.h - best <= MIN_SPLIT_GAIN_BITS) {
    tree->node[static_cast<size_t>(id)] = n;
    return;
  }
  n.split = best_value;
  n.cut = best_cut;
  TRAIN_NODE below, above;
  for (int d = 0; d < g.dim; ++d) {
    below.lo[d] = above.lo[d] = n.lo[d];
    below.hi[d] = above.hi[d] = n.hi[d];
  }
  // The two boxes split the parent's range on the chosen value only; every other value keeps the
  // parent's bounds.
  below.hi[best_value] = best_cut - 1;
  above.lo[best_value] = best_cut;
  n.below = static_cast<int>(tree->node.size());
  tree->node.push_back(below);
  n.above = static_cast<int>(tree->node.size());
  tree->node.push_back(above);
  // The parent is written back before recursing, because the children's own splits append more
  // nodes.
  tree->node[static_cast<size_t>(id)] = n;
  grow(tree, n.below, g, counts);
  grow(tree, n.above, g, counts);
}

bool is_leaf(const TRAIN_TREE& tree, int id) { return tree.node[static_cast<size_t>(id)].split < 0; }

// Visits in preorder, following links from the root, so nodes orphaned by pruning are never
// reached.
template <typename Visit>
void walk(const TRAIN_TREE& tree, int id, Visit visit) {
  visit(id);
  const TRAIN_NODE& n = tree.node[static_cast<size_t>(id)];
  if (n.split < 0) return;
  walk(tree, n.below, visit);
  walk(tree, n.above, visit);
}

void set_leaf(TREE_NODE* node, int c, double value, float weight) {
  node->raw[c] = static_cast<float>(value);
  node->dist[c] = std::pow(static_cast<float>(value), weight);  // 0^0 = 1
}

// Leaf probabilities from the leaf's class masses and the whole tree's:
// L (m_c + 0.01) / (M_c + 0.01 L), so a class no data reached scores 1.
void smooth_leaf(TREE_NODE* node, const FEATURE& f, const double* mass, const double* total,
                 int num_leaves) {
  // Whenever the leaves' masses sum to `total`, the L values for a class add up to exactly L, so
  // their mean is 1.
  for (int c = 0; c < f.num_classes; ++c)
    set_leaf(node, c, num_leaves * (mass[c] + 0.01) / (total[c] + 0.01 * num_leaves), f.weight);
}

// Copies the trained subtree into the registry in preorder. The slot at LEAF_CLASSES of every node
// holds that node's entropy.
int install_node(const TRAIN_TREE& tree, int id, const GRID& g, int num_leaves) {
  const FEATURE& f = features.feature[tree.feature];
  const TRAIN_NODE& n = tree.node[static_cast<size_t>(id)];
  int out = alloc_tree_node();
  features.node[out].split = n.split;
  features.node[out].dist[LEAF_CLASSES] = static_cast<float>(n.h);
  if (n.split < 0) {
    smooth_leaf(&features.node[out], f, n.mass, tree.node[0].mass, num_leaves);
    return out;
  }
  // The cut-off is where the upper box's first cell begins on the split value, so cells below it
  // fall to `below`.
  features.node[out].cutoff = cell_value(f.first_value + n.split, n.cut, g.cells);
  int below = install_node(tree, n.below, g, num_leaves);
  int above = install_node(tree, n.above, g, num_leaves);
  features.node[out].below = below;
  features.node[out].above = above;
  return out;
}

// Builds C(n, k) step by step: for n = 7 and k = 2, ways goes 1 × 6 / 1 = 6, then 6 × 7 / 2 = 21.
double binomial(int n, int k, double p) {
  double ways = 1;
  for (int i = 1; i <= k; ++i) ways = ways * (n - k + i) / i;
  return ways * std::pow(p, k) * std::pow(1 - p, n - k);
}

// Octile cuts on the first value: entry trunc(100 g) of the quantile table
// for the midpoint g of each interval; leaves numbered in value order.
int initial_node(int feature, double lo, double hi, int depth, int* next_leaf) {
  const FEATURE& f = features.feature[feature];
  int out = alloc_tree_node();
  // At depth 3 the node is a leaf, and next_leaf (0 … 7, left to right) is the k of Binomial(7,
  // p).
  if (depth == INITIAL_TREE_DEPTH) {
    constexpr int trials = (1 << INITIAL_TREE_DEPTH) - 1;
    double mass[MAX_FEATURE_CLASSES], total[MAX_FEATURE_CLASSES];
    for (int c = 0; c < f.num_classes; ++c) {
      // Middle classes lie evenly between: with 4 classes, c = 1 gets 3/8 and c = 2 gets 5/8.
      double p = c == 0                     ? 0.1
                 : c == f.num_classes - 1 ? 0.9
                                          : (2.0 * c + 1) / (2.0 * f.num_classes);
      mass[c] = binomial(trials, *next_leaf, p);
      // Each class's binomial masses over the eight leaves sum to 1, so the class total is 1.
      total[c] = 1;
    }
    ++*next_leaf;
    smooth_leaf(&features.node[out], f, mass, total, 1 << INITIAL_TREE_DEPTH);
    return out;
  }
  // The quantile interval halves at each depth: the root cuts at 0.5, then 0.25 and 0.75, then odd
  // eighths.
  double mid = (lo + hi) / 2;
  features.node[out].split = 0;
  features.node[out].cutoff =
      features.quantile[f.first_value][static_cast<int>(NUM_QUANTILES * mid)];
  int below = initial_node(feature, lo, mid, depth + 1, next_leaf);
  int above = initial_node(feature, mid, hi, depth + 1, next_leaf);
  features.node[out].below = below;
  features.node[out].above = above;
  return out;
}

// Collects the leaves of an installed tree (split −1) as registry node indices.
void registry_leaves(int id, std::vector<int>* leaves) {
  const TREE_NODE& n = features.node[id];
  if (n.split == -1) {
    leaves->push_back(id);
    return;
  }
  registry_leaves(n.below, leaves);
  registry_leaves(n.above, leaves);
}

}  // namespace

CLASS_COUNTS empty_counts(int feature) {
  CLASS_COUNTS counts;
  counts.num_classes = features.feature[feature].num_classes;
  counts.num_quanta = num_quanta(features.feature[feature].dim);
  counts.mass.assign(static_cast<size_t>(counts.num_classes * counts.num_quanta), 0.0);
  return counts;
}

double total_mass(const CLASS_COUNTS& counts) {
  double total = 0;
  for (double m : counts.mass) total += m;
  return total;
}

// For masses {1, 1}: 2 log2 2 − 0 = 2, which is 1 bit per unit of mass. Classes with zero mass are
// left out, so 0 log 0 never occurs.
double mass_entropy(const double* mass, int num_classes) {
  double total = 0, sum = 0;
  for (int c = 0; c < num_classes; ++c)
    if (mass[c] > 0) {
      total += mass[c];
      sum += mass[c] * std::log2(mass[c]);
    }
  return total > 0 ? total * std::log2(total) - sum : 0.0;
}

TRAIN_TREE grow_tree(int feature, const CLASS_COUNTS& counts) {
  GRID g = grid_of(feature);
  TRAIN_TREE tree;
  tree.feature = feature;
  TRAIN_NODE root;
  // The root's box spans every cell 0 … cells − 1 of each value; lo is already 0.
  for (int d = 0; d < g.dim; ++d) root.hi[d] = g.cells - 1;
  tree.node.push_back(root);
  grow(&tree, 0, g, counts);
  return tree;
}

int count_leaves(const TRAIN_TREE& tree) {
  int leaves = 0;
  walk(tree, 0, [&](int id) { leaves += is_leaf(tree, id); });
  return leaves;
}

// Both terms are mass-weighted, so the result is bits multiplied by the root's mass.
double mutual_info(const TRAIN_TREE& tree) {
  double leaves_h = 0;
  walk(tree, 0, [&](int id) {
    if (is_leaf(tree, id)) leaves_h += tree.node[static_cast<size_t>(id)].h;
  });
  return tree.node[0].h - leaves_h;
}

void prune_tree(TRAIN_TREE* tree, int max_leaves) {
  log_line("quanta before pruning = %d (mutual info = %f)\t", count_leaves(*tree), mutual_info(*tree));
  int leaves = count_leaves(*tree);
  // Turning a parent of two leaves into a leaf removes exactly one leaf, so the count is updated
  // without walking again.
  for (; leaves > max_leaves; --leaves) {
    int weakest = -1;
    double weakest_gain = 0;
    walk(*tree, 0, [&](int id) {
      const TRAIN_NODE& n = tree->node[static_cast<size_t>(id)];
      if (n.split < 0 || !is_leaf(*tree, n.below) || !is_leaf(*tree, n.above)) return;
      double gain = n.h - tree->node[static_cast<size_t>(n.below)].h -
                    tree->node[static_cast<size_t>(n.above)].h;
      if (weakest < 0 || gain < weakest_gain) {
        weakest = id;
        weakest_gain = gain;
      }
    });
    // The children stay in the vector as orphans. Their parent kept its own mass and entropy from
    // growing, so it is a complete leaf.
    tree->node[static_cast<size_t>(weakest)].split = -1;
  }
  log_line("quanta after pruning = %d (mutual info = %f) signature entropy = %f\n", leaves,
           mutual_info(*tree), tree->node[0].h);
}

void install_trained_trees(const std::vector<TRAIN_TREE>& trees) {
  reset_tree_nodes();
  for (const TRAIN_TREE& tree : trees) {
    GRID g = grid_of(tree.feature);
    // Leaf smoothing uses L, the leaf count the walk from the root finds after pruning.
    features.feature[tree.feature].tree = install_node(tree, 0, g, count_leaves(tree));
  }
}

void install_initial_trees() {
  reset_tree_nodes();
  for (int f = 0; f < features.num_features; ++f) {
    int next_leaf = 0;
    features.feature[f].tree = initial_node(f, 0.0, 1.0, 0, &next_leaf);
  }
}

void recount_leaves(int feature, const CLASS_COUNTS& counts, double frames, std::string* report) {
  const FEATURE& f = features.feature[feature];
  const int C = f.num_classes;
  GRID g = grid_of(feature);
  std::vector<int> leaves;
  registry_leaves(f.tree, &leaves);
  // Indexed by registry node, because descend_tree returns registry indices.
  std::vector<double> leaf_mass(static_cast<size_t>(features.num_nodes * C), 0.0);
  float values[MAX_FEATURE_DIM];
  for (int q = 0; q < g.num_quanta; ++q) {
    // Each quantum is sent down the tree as the values where its cells begin.
    for (int d = 0; d < g.dim; ++d) values[d] = cell_value(f.first_value + d, g.at(q, d), g.cells);
    int leaf = descend_tree(f.tree, values);
    for (int c = 0; c < C; ++c) leaf_mass[static_cast<size_t>(leaf * C + c)] += counts.at(c, q);
  }
  double total[MAX_FEATURE_CLASSES] = {};
  double leaves_h = 0;
  // total sums the class masses over the leaves, and leaves_h sums their mass-weighted entropies.
  for (int leaf : leaves) {
    const double* m = &leaf_mass[static_cast<size_t>(leaf * C)];
    for (int c = 0; c < C; ++c) total[c] += m[c];
    leaves_h += mass_entropy(m, C);
  }
  const double L = static_cast<double>(leaves.size());
  // Two tokens of every class added to every leaf: a leaf no token of a
  // class reached still gives that class a chance.
  for (int leaf : leaves)
    for (int c = 0; c < C; ++c)
      set_leaf(&features.node[leaf], c,
               L * (frames * leaf_mass[static_cast<size_t>(leaf * C + c)] + 2) /
                   (frames * total[c] + 2 * L),
               f.weight);
  if (!report) return;
  // The marginal entropy minus the leaves' entropy gives the mutual information, in units of mass
  // rather than tokens.
  double marginal_h = mass_entropy(total, C);
  char line[200];
  std::snprintf(line, sizeof line, "feature %d\tsig marginal ent = %f\tmut info = %f\n", feature,
                marginal_h, marginal_h - leaves_h);
  *report += line;
  for (int c = 0; c < C; ++c) {
    // The count is scaled by frames, so it reads as a number of tokens.
    std::snprintf(line, sizeof line, "\tsignature %d\t count = %f\n", c, frames * total[c]);
    *report += line;
  }
}
