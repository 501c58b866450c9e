// Trained laws of the timing model, matched to the network's trainable nodes
// by tag, and the ".bnt" files they are kept in.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/linalg/qf.h"
#include "engine/score/rat.h"

struct BELIEF_NODE;

struct TRAINED_MODEL {
  std::vector<std::string> tag;
  std::vector<QF> law;  // heap copies
  int count() const { return static_cast<int>(tag.size()); }
};

// Reads a ".bnt" file into `model` (replacing what it held). False when the
// file cannot be opened or an entry is malformed; `model` is then empty.
bool read_bnt(const char* path, TRAINED_MODEL* model);

// The player's model, else the piece's accompaniment-only model, else an
// empty one ("no training found ... using null model"), into the network.
// A model file that is there but cannot be read stops the program, naming
// it: another is never put in its place without a word.
void load_trained_model();

// The two model files of the loaded piece: the player's (in the player's
// piece folder, empty without a player) and the accompaniment-only one (in
// the piece folder).
std::string player_model_path();
std::string accomp_model_path();

// Writes every trainable node's tag and current law, component by
// component, to the player's model or, with `accomp_only`, the piece's
// accompaniment-only model. The file is replaced whole or not at all; a
// file that cannot be written, or a law that is not finite, stops the
// program and the old file stays.
void write_trained_model(bool accomp_only);

// Where each tag first appears among the trained tags: a build looks up every
// node, and scanning the tags for each grew as the square of the piece.
using TRAINED_TAG_INDEX = std::unordered_map<std::string_view, int>;
TRAINED_TAG_INDEX index_trained_tags(const TRAINED_MODEL& model);

// The index of `node`'s tag among the trained tags (the first, if it is there
// twice), or -1; sets the node's trained-found flag. `index`, when given, is
// the model's index_trained_tags().
int trained_qf_index(BELIEF_NODE* node, const TRAINED_MODEL& model,
                     const TRAINED_TAG_INDEX* index = nullptr);

// The tempo mean of the first trained law whose tag ends, after its last
// "_", with `position_text`. False when none does.
bool trained_tempo_at(const TRAINED_MODEL& model, const char* position_text, float* tempo);
bool trained_tempo_of(const TRAINED_MODEL& model, int kind, RAT position, float* tempo);
