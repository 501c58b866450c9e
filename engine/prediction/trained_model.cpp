#include "engine/prediction/trained_model.h"

#include <cstdio>
#include <cstring>

#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/prediction/belief_nodes.h"
#include "engine/prediction/belief_network.h"
#include "engine/prediction/matrix_pools.h"
#include "engine/prediction/qf_io.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"

namespace {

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

int count_tag_words(FILE* file) {
  char word[512];
  int count = 0;
  while (std::fscanf(file, "%511s", word) == 1)
    if (std::strcmp(word, "tag") == 0) ++count;
  return count;
}

bool tempo_of_law(const QF& law, float* tempo) {
  if (law.m.rows < 2) return false;
  *tempo = static_cast<float>(law.m.el[1][0]);
  return true;
}

}  // namespace

bool read_bnt(const char* path, TRAINED_MODEL* model) {
  model->tag.clear();
  model->law.clear();
  FILE* file = std::fopen(path, "r");
  if (!file) return false;
  int count = count_tag_words(file);
  std::rewind(file);
  bool ok = true;
  for (int i = 0; i < count && ok; ++i) {
    char tag[512];
    QF law;
    if (std::fscanf(file, " tag = %511s", tag) != 1 || !QFread(file, &law)) {
      log_line("bad entry %d in %s\n", i, path);
      ok = false;
      break;
    }
    model->tag.emplace_back(tag);
    model->law.push_back(QFcopy_heap(law));
    reset_matrix_buff();
  }
  std::fclose(file);
  if (!ok) {
    model->tag.clear();
    model->law.clear();
  }
  return ok;
}

std::string player_model_path() {
  if (!score.player_folder[0]) return "";
  return std::string(score.player_folder) + score.piece_tag + "_accomp+solo_train.bnt";
}

std::string accomp_model_path() {
  return std::string(score.score_folder) + score.piece_tag + "_accomp_only.bnt";
}

void load_trained_model() {
  std::string player_model = player_model_path();
  std::string accomp_model = accomp_model_path();
  TRAINED_MODEL& model = belief_network.trained;
  if (!player_model.empty() && read_bnt(player_model.c_str(), &model)) {
    log_line("found c %s\n", player_model.c_str());
  } else if (read_bnt(accomp_model.c_str(), &model)) {
    log_line("found d %s\n", accomp_model.c_str());
  } else {
    log_line("no training found ... using null model\n");
    model.tag.clear();
    model.law.clear();
  }
}

TRAINED_TAG_INDEX index_trained_tags(const TRAINED_MODEL& model) {
  TRAINED_TAG_INDEX index;
  index.reserve(model.tag.size());
  for (int i = 0; i < model.count(); ++i) index.emplace(model.tag[i], i);  // keeps the first
  return index;
}

int trained_qf_index(BELIEF_NODE* node, const TRAINED_MODEL& model, const TRAINED_TAG_INDEX* index) {
  if (node->trainable != (node->tag[0] != 0)) stop_program("probllem in trained_qf_index\n");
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
  if (model.count() > 0) log_line("substituting for %s\n", node->tag);
  return -1;
}

bool trained_tempo_at(const TRAINED_MODEL& model, const char* position_text, float* tempo) {
  for (int i = 0; i < model.count(); ++i) {
    size_t cut = model.tag[i].rfind('_');
    if (cut == std::string::npos) stop_program("bad tag %s\n", model.tag[i].c_str());
    if (model.tag[i].compare(cut + 1, std::string::npos, position_text) == 0 &&
        tempo_of_law(model.law[i], tempo))
      return true;
  }
  return false;
}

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
  if (path.empty()) stop_program("could'nt open %s\n", "(no player's folder)");
  AtomicFile out;
  if (!out.open(path)) stop_program("could'nt open %s\n", path.c_str());
  const BELIEF_NETWORK& bn = belief_network;
  log_line("pl.num = %d\n", bn.num_components);
  for (int c = 0; c < bn.num_components; ++c)
    for (const BELIEF_NODE* n : bn.component[c].net.node) {
      if (!n->trainable || !n->distribution) continue;
      std::fprintf(out.file(), "tag = %s\n", n->tag);
      QFwrite(*n->distribution, out.file());
      reset_matrix_buff();
    }
  if (!out.commit()) stop_program("could'nt open %s\n", path.c_str());
}
