/*
 * Reads and writes an instrument's listening models: a table of quantiles per feature value, and
 * one binary tree per feature kept in the registry's node pool. Trees are stored in preorder, each
 * node being a "split = … cutoff = … h = …" line; a leaf adds "prob =" and one value per class.
 * read_node and write_node walk the same order, so the written text reads back as the same trees.
 * read_listening_models reads both files in turn, falls back to one-leaf trees when either is
 * missing, and always loads a background afterwards.
 */
#include "engine/listening/model_files.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/core/read_file.h"
#include "engine/core/stop.h"
#include "engine/listening/background.h"
#include "engine/listening/player_models.h"
#include "engine/listening/feature_registry.h"
#include "engine/listening/templates.h"

namespace {

// Closes the file on every return, including the early false from read_quant partway through a
// table.
struct FileCloser {
  FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

// Reads one node and, for an inner node, its below subtree and then its above subtree; it returns
// the node's pool index. Malformed text stops the program instead of returning.
int read_node(FILE* f, const FEATURE& feature) {
  char w1[64] = "", w2[64] = "", w3[64] = "";
  int split = 0;
  float cutoff = 0, h = 0;
  // The %63s widths keep each word inside its 64-byte buffer, and n counts the fields matched, so
  // each check below tells how far the line parsed.
  int n = std::fscanf(f, "%63s = %d  %63s = %f %63s = %f", w1, &split, w2, &cutoff, w3, &h);
  if (n < 1 || std::strcmp(w1, "split") != 0) {
    log_line("training file bad\n");
    stop_program("st1 = %s\n", w1);
  }
  if (n < 3 || std::strcmp(w2, "cutoff") != 0) stop_program("training file bad2\n");
  if (n < 6 || std::strcmp(w3, "h") != 0) stop_program("training file bad3\n");
  // A split past the vector would read outside it at every token.
  if (split < -1 || split >= feature.dim)
    stop_program("split %d out of range in distribution file\n", split);

  int id = alloc_tree_node();
  features.node[id].split = split;
  features.node[id].cutoff = cutoff;
  // h is kept in the slot just past the class values.
  features.node[id].dist[LEAF_CLASSES] = h;
  if (split == -1) {
    char word[64] = "";
    if (std::fscanf(f, "%63s", word) != 1 || std::strcmp(word, "prob") != 0)
      stop_program("training file bad4\n");
    if (std::fscanf(f, "%63s", word) != 1 || std::strcmp(word, "=") != 0)
      stop_program("training file bad5\n");
    for (int c = 0; c < feature.num_classes; ++c) {
      float v = 0;
      if (std::fscanf(f, "%f", &v) != 1) stop_program("wrong number of features\n");
      features.node[id].raw[c] = v;
      features.node[id].dist[c] = std::pow(v, feature.weight);  // 0^0 = 1
    }
    return id;
  }
  // Below is read before above, the same order write_node writes them in.
  int below = read_node(f, feature);
  int above = read_node(f, feature);
  features.node[id].below = below;
  features.node[id].above = above;
  return id;
}

// depth only indents the line; fscanf skips the spaces on reading.
void write_node(FILE* f, int id, int depth, const FEATURE& feature) {
  const TREE_NODE& node = features.node[id];
  for (int i = 0; i < depth; ++i) std::fputs("  ", f);
  std::fprintf(f, "split = %d  cutoff = %s h = %f\n", node.split,
               model_real(node.split == -1 ? 0.0f : node.cutoff).c_str(), node.dist[LEAF_CLASSES]);
  if (node.split == -1) {
    std::fputs("prob = ", f);
    // The values as read: weighting is not invertible for a weight of 0.
    for (int c = 0; c < feature.num_classes; ++c) std::fprintf(f, "%f ", node.raw[c]);
    std::fputs("\n", f);
    return;
  }
  write_node(f, node.below, depth + 1, feature);
  write_node(f, node.above, depth + 1, feature);
}

}  // namespace

std::string model_real(float value) {
  // Feature values such as energies lie far below 1e-6, where "%f" would
  // write them all as 0; the reader takes either form.
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  // For example, 1e-7 prints as "0.000000", which reads back as 0, so it is written again as
  // "1e-07"; nine significant digits bring any float back unchanged.
  if (std::strtof(text, nullptr) != value) std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

bool read_quant(const char* path) {
  FileCloser f{open_to_read(path, "r")};
  if (!f.f) {
    log_line("could not find cdf file: %s\n", path);
    return false;
  }
  // One row per feature value, NUM_QUANTILES numbers each, in row order; a short file returns
  // false with the rows read so far already overwritten.
  for (int row = 0; row < features.num_values; ++row)
    for (int k = 0; k < NUM_QUANTILES; ++k)
      if (std::fscanf(f.f, "%f", &features.quantile[row][k]) != 1) return false;
  return true;
}

bool read_distributions(const char* path) {
  FileCloser f{open_to_read(path, "r")};
  if (!f.f) {
    log_line("no distributions to read \n");
    return false;
  }
  // The pool is emptied first, so no node of an earlier model remains alongside the new trees.
  reset_tree_nodes();
  for (int i = 0; i < features.num_features; ++i)
    features.feature[i].tree = read_node(f.f, features.feature[i]);
  return true;
}

bool write_trees(FILE* out) {
  for (int i = 0; i < features.num_features; ++i) {
    // A feature with no tree ends the write with false, after the trees before it have already
    // been written.
    if (features.feature[i].tree < 0) return false;
    write_node(out, features.feature[i].tree, 0, features.feature[i]);
    std::fputs("\n\n", out);
  }
  return true;
}

bool write_distributions(const char* path) {
  AtomicFile out;
  if (!out.open(path)) return false;
  // The short-circuit means commit runs only after every tree has been written, so a failed write
  // leaves the old file in place.
  return write_trees(out.file()) && out.commit();
}

// Interpolates linearly between neighbouring quantiles. With 100 quantiles, an x halfway between
// q[3] and q[4] gives (3 + 0.5) / 99 ≈ 0.035. Equal neighbours give a fraction of 0. The loop
// always stops, because x < q[NUM_QUANTILES - 1] at this point.
float quantile_position(int value_row, float x) {
  const float* q = features.quantile[value_row];
  if (x < q[0]) return 0.0f;
  if (x >= q[NUM_QUANTILES - 1]) return 1.0f;
  int i = 0;
  while (x >= q[i + 1]) ++i;  // q[i] <= x < q[i + 1]
  float frac = q[i + 1] > q[i] ? (x - q[i]) / (q[i + 1] - q[i]) : 0.0f;
  return (i + frac) / (NUM_QUANTILES - 1);
}

bool read_listening_models(const std::string& instrument) {
  // A refused name returns before the template instrument or any model is changed.
  if (!is_safe_name(instrument)) {
    log_line("coulnd't read %s\n", instrument.c_str());
    return false;
  }
  // The template instrument is set even when the model files then turn out to be missing.
  set_template_instrument(instrument.c_str());
  std::string folder = install_train_dir() + instrument + "/";
  std::string quant = folder + "quant.dat";
  std::string dist = folder + "distribution.dat";
  // The distributions are only read after the quantiles read, so trees are not installed without
  // their quantile table.
  bool ok = read_quant(quant.c_str());
  log_line(ok ? "read %s\n" : "coulnd't read %s\n", quant.c_str());
  if (ok) {
    ok = read_distributions(dist.c_str());
    log_line(ok ? "read %s\n" : "coulnd't read %s\n", dist.c_str());
  }
  if (!ok) {
    use_uniform_trees();
    log_line("no listening model for %s: every leaf is 1, the spectrum decides alone\n",
             instrument.c_str());
  }
  // The background is loaded in every case, and the result is true even when the fallback was
  // used.
  load_background(background_path().c_str());
  return true;
}

void use_untrained_models() {
  set_template_instrument("");
  use_uniform_trees();
  log_line("no listening model: every leaf is 1, the spectrum decides alone\n");
  load_background(background_path().c_str());
}
