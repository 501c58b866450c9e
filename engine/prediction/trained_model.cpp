/*
 * Reads, locates, indexes and writes the trained timing model. The model is a text file of
 * entries, each a `tag = name` line followed by a law in QFread's format. read_bnt parses a file
 * all-or-nothing and leaves the reason for a failure in thread-local state that refuse_damaged
 * reports. A missing file is passed over quietly, and a damaged one stops the program.
 * load_trained_model prefers the player's model, then the accompaniment-only model in the score
 * folder, then an empty model. Nodes find their law by tag, and write_trained_model writes the
 * trainable nodes' laws only after checking that all of them are finite.
 */
#include "engine/prediction/trained_model.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/read_file.h"
#include "engine/core/stop.h"
#include "engine/prediction/belief_nodes.h"
#include "engine/prediction/belief_network.h"
#include "engine/linalg/matrix_pools.h"
#include "engine/linalg/qf_io.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"

namespace {

// Only these kinds map to a tag prefix for trained_tempo_of. Any other kind gives null and so no
// tempo.
const char* tag_name_of(int kind) {
  switch (kind) {
    case BBONE_UPDATE_NODE:
      return "bbone_update";
    case BBONE_PHRASE_START_NODE:
      return "bbone_phrase_start";
    case BBONE_XCHG_NODE:
      return "bbone_xchg";
    default:
      return nullptr;
  }
}

// Every read_bnt sets these and refuse_damaged reads them. Being thread_local, a read on another
// thread cannot replace this thread's reason.
thread_local char bnt_failure[200] = "";
thread_local bool bnt_missing = false;

// Counts every whitespace-separated word equal to `tag` in the file. read_bnt uses the count as
// the number of entries to parse.
int count_tag_words(FILE* file) {
  char word[512];
  int count = 0;
  while (std::fscanf(file, "%511s", word) == 1)
    if (std::strcmp(word, "tag") == 0) ++count;
  return count;
}

// Every matrix of the law is checked. A matrix with no element array is skipped, having no values
// to check.
bool finite_law(const QF& law) {
  for (const MATRIX* M : {&law.m, &law.S, &law.cov, &law.null, &law.inf, &law.fin})
    for (int i = 0; i < M->rows && M->el; ++i)
      for (int j = 0; j < M->cols; ++j)
        if (!std::isfinite(M->el[i][j])) return false;
  return true;
}

bool only_space_left(FILE* file) {
  int c;
  while ((c = std::fgetc(file)) != EOF)
    if (!std::isspace(c)) return false;
  return true;
}

// The tempo is the second coordinate of the law's mean, so a one-dimensional law has none.
bool tempo_of_law(const QF& law, float* tempo) {
  if (law.m.rows < 2) return false;
  *tempo = static_cast<float>(law.m.el[1][0]);
  return true;
}

}  // namespace

bool read_bnt(const char* path, TRAINED_MODEL* model) {
  // The reason and the model are cleared first, so a failed read never leaves a partial model or
  // an old reason behind.
  std::snprintf(bnt_failure, sizeof bnt_failure, "%s", "");
  model->tag.clear();
  model->law.clear();
  FILE* file = open_to_read(path);
  if (!file) {
    std::snprintf(bnt_failure, sizeof bnt_failure, "%s", read_failure());
    // bnt_missing separates an absent file, which callers pass over, from one that exists but
    // cannot be read.
    bnt_missing = read_failed_as_missing();
    return false;
  }
  bnt_missing = false;
  int count = count_tag_words(file);
  std::rewind(file);
  bool ok = true;
  for (int i = 0; i < count && ok; ++i) {
    char tag[512];
    QF law;
    // The leading space in the format skips white space before `tag`, and %511s keeps the name
    // within the buffer.
    if (std::fscanf(file, " tag = %511s", tag) != 1 || !QFread(file, &law)) {
      log_line("bad entry %d in %s\n", i, path);
      std::snprintf(bnt_failure, sizeof bnt_failure, "its entry %d is not a trained law", i + 1);
      ok = false;
      break;
    }
    model->tag.emplace_back(tag);
    // The law is copied to the heap because the parsed one lives in the temporary pool, which is
    // reset right after.
    model->law.push_back(QFcopy_heap(law));
    reset_matrix_buff();
  }
  // A file with no entry is refused as damaged rather than read as an empty model.
  if (ok && count == 0) {
    std::snprintf(bnt_failure, sizeof bnt_failure, "%s", "it holds no trained law");
    ok = false;
  }
  // Only white space after the last law: anything else is not ours.
  if (ok && !only_space_left(file)) {
    std::snprintf(bnt_failure, sizeof bnt_failure, "%s", "after its last law comes what is not one");
    ok = false;
  }
  std::fclose(file);
  if (!ok) {
    model->tag.clear();
    model->law.clear();
  }
  return ok;
}

std::string player_model_path() {
  // Empty when there is no player's folder. Callers treat an empty path as having no player's
  // model.
  if (!score.player_folder[0]) return "";
  return std::string(score.player_folder) + score.piece_tag + "_accomp+solo_train.bnt";
}

std::string accomp_model_path() {
  return std::string(score.score_folder) + score.piece_tag + "_accomp_only.bnt";
}

namespace {

// A model that is there but damaged is never passed over for another in
// silence: the player learns which file and how to start it afresh. After
// a read_bnt() of `path` that failed.
void refuse_damaged(const std::string& path) {
  // Called after a failed read_bnt: a missing file returns quietly, and any other failure stops
  // the program with the reason read_bnt left.
  if (bnt_missing) return;
  if (path == player_model_path())
    stop_program("%s: the trained timing model is damaged (%s); tembrook-cli reset-training "
                 "forgets it",
                 path.c_str(), bnt_failure);
  stop_program("%s: the orchestra's timing model is damaged (%s); once it is deleted, "
               "tembrook-cli train %s accompaniment makes it anew",
               path.c_str(), bnt_failure, score.piece_tag);
}

}  // namespace

// On a missing file this returns false with `model` emptied by read_bnt. On a damaged file the
// program stops.
bool read_accomp_model(TRAINED_MODEL* model) {
  const std::string path = accomp_model_path();
  if (read_bnt(path.c_str(), model)) return true;
  refuse_damaged(path);
  return false;
}

void load_trained_model() {
  std::string player_model = player_model_path();
  std::string accomp_model = accomp_model_path();
  TRAINED_MODEL& model = belief_network.trained;
  // When a player's model exists but is damaged, refuse_damaged stops the program before the
  // accompaniment model is tried. The comma expression runs that check only when there is a
  // player's path.
  if (!player_model.empty() && read_bnt(player_model.c_str(), &model)) {
    log_line("found c %s\n", player_model.c_str());
  } else if ((player_model.empty() || (refuse_damaged(player_model), true)) &&
             read_bnt(accomp_model.c_str(), &model)) {
    log_line("found d %s\n", accomp_model.c_str());
  } else {
    // Reached when the accompaniment model failed as well. A damaged one stops the program, and a
    // missing one leaves the model empty, so every node's tag lookup misses.
    refuse_damaged(accomp_model);
    log_line("no training found ... using null model\n");
    model.tag.clear();
    model.law.clear();
  }
}

TRAINED_TAG_INDEX index_trained_tags(const TRAINED_MODEL& model) {
  TRAINED_TAG_INDEX index;
  index.reserve(model.tag.size());
  // emplace keeps the first law under a repeated tag, which matches the linear search below, since
  // it also returns the first match.
  for (int i = 0; i < model.count(); ++i) index.emplace(model.tag[i], i);  // keeps the first
  return index;
}

int trained_qf_index(BELIEF_NODE* node, const TRAINED_MODEL& model, const TRAINED_TAG_INDEX* index) {
  // A node is trainable exactly when its tag is non-empty. Any mismatch stops the program.
  if (node->trainable != (node->tag[0] != 0)) stop_program("problem in trained_qf_index\n");
  node->trained_found = 0;
  if (index) {
    const auto found = index->find(node->tag);
    if (found != index->end()) {
      node->trained_found = 1;
      return found->second;
    }
  } else {
    for (int i = 0; i < model.count(); ++i)
      if (model.tag[i] == node->tag) {
        node->trained_found = 1;
        return i;
      }
  }
  // Logged only when some model is loaded, since with an empty model every node misses.
  if (model.count() > 0) log_line("substituting for %s\n", node->tag);
  return -1;
}

// Compares the text after the tag's last underscore with `position_text`, so the kind part of the
// tag is ignored. The first matching law with at least two mean coordinates gives the tempo.
bool trained_tempo_at(const TRAINED_MODEL& model, const char* position_text, float* tempo) {
  for (int i = 0; i < model.count(); ++i) {
    size_t cut = model.tag[i].rfind('_');
    // Every stored tag must contain an underscore.
    if (cut == std::string::npos) stop_program("bad tag %s\n", model.tag[i].c_str());
    if (model.tag[i].compare(cut + 1, std::string::npos, position_text) == 0 &&
        tempo_of_law(model.law[i], tempo))
      return true;
  }
  return false;
}

// Unlike trained_tempo_at, the search ends at the first exact tag match, and returns false if that
// law has no tempo.
bool trained_tempo_of(const TRAINED_MODEL& model, int kind, RAT position, float* tempo) {
  const char* name = tag_name_of(kind);
  if (!name) return false;
  std::string tag = std::string(name) + "_" + pos_string(position).c_str();
  for (int i = 0; i < model.count(); ++i)
    if (model.tag[i] == tag) return tempo_of_law(model.law[i], tempo);
  return false;
}

void write_trained_model(bool accomp_only) {
  std::string path = accomp_only ? accomp_model_path() : player_model_path();
  // Writing the player's model needs a player's folder.
  if (path.empty()) stop_program("couldn't open %s\n", "(no player's folder)");
  // A folder of the data root that is a link elsewhere is not written through.
  if (path.compare(0, data_root().size(), data_root()) == 0 && !stays_inside_data_root(path))
    stop_program("%s leads out of the data root %s; the model is not written there", path.c_str(),
                 data_root().c_str());
  // Every check runs before the file is opened, so a refused write leaves the old file as it was.
  const BELIEF_NETWORK& bn = belief_network;
  // Training from examples that slipped past their checks must not leave a
  // model that poisons every later prediction: the old file stays.
  for (int c = 0; c < bn.num_components; ++c)
    for (const BELIEF_NODE* n : bn.component[c].net.node)
      if (n->trainable && n->distribution && !finite_law(*n->distribution))
        stop_program("training gave %s a law that is not finite; %s was not written", n->tag,
                     path.c_str());
  // An empty file would be read back as a damaged model.
  bool any = false;
  for (int c = 0; c < bn.num_components; ++c)
    for (const BELIEF_NODE* n : bn.component[c].net.node) any = any || (n->trainable && n->distribution);
  if (!any) stop_program("training learnt no law; %s was not written", path.c_str());
  AtomicFile out;
  if (!out.open(path)) stop_program("couldn't write %s: %s\n", path.c_str(), out.reason());
  log_line("pl.num = %d\n", bn.num_components);
  for (int c = 0; c < bn.num_components; ++c)
    for (const BELIEF_NODE* n : bn.component[c].net.node) {
      if (!n->trainable || !n->distribution) continue;
      // Entries are written in component and then node order, each as a tag line followed by its
      // law: the layout read_bnt parses back.
      std::fprintf(out.file(), "tag = %s\n", n->tag);
      QFwrite(*n->distribution, out.file());
      reset_matrix_buff();
    }
  if (!out.commit()) stop_program("couldn't write %s: %s\n", path.c_str(), out.reason());
}
