/*
 * Feeds the player's verified takes into the note-length model. The take list at
 * length_examples_path names parse files in the player's folder. Each parse that reads and has
 * lastnote >= firstnote becomes a LENGTH_EXAMPLE, and compute_length_model combines these with the
 * orchestra recording's hold factors.
 */
#include "engine/listening/length_examples.h"

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/take_lists.h"
#include "engine/listening/hold_lengths.h"
#include "engine/listening/length_model.h"
#include "engine/score/score_model.h"
#include "engine/takes/parse_files.h"

namespace {

constexpr size_t MAX_LISTED_TAKES = 300;  // as many as the timing training reads

}  // namespace

std::string length_examples_path() {
  if (!score.player_folder[0]) return "";
  return std::string(score.player_folder) + score.piece_tag + ".ex";
}

int use_player_length_examples() {
  std::vector<std::string> names;
  const std::string path = length_examples_path();
  if (!path.empty() && path_exists(path)) read_take_list(path, &names);
  // Only the first 300 listed names are read.
  if (names.size() > MAX_LISTED_TAKES) names.resize(MAX_LISTED_TAKES);
  std::vector<PARSE_VALUES> parses;
  for (const std::string& name : names) {
    PARSE_VALUES parse;
    if (read_parse_values_at(std::string(score.player_folder) + name + ".times", &parse) &&
        parse.lastnote >= parse.firstnote)
      parses.push_back(std::move(parse));
  }
  std::vector<LENGTH_EXAMPLE> examples;
  // Each example points into its parse's frames, so `parses` must not change or go out of scope
  // before compute_length_model has run.
  for (const PARSE_VALUES& p : parses) examples.push_back({p.firstnote, p.lastnote, p.frames.data()});
  // One entry more than the solo notes, all 1 until piece_hold_factors fills the first num_solo
  // entries.
  std::vector<float> holds(static_cast<size_t>(score.num_solo) + 1, 1.0f);
  piece_hold_factors(holds.data());
  compute_length_model(examples.data(), static_cast<int>(examples.size()), holds.data());
  if (!examples.empty())
    log_line("note lengths from %d of the player's takes (%s)\n", static_cast<int>(examples.size()),
             path.c_str());
  return static_cast<int>(examples.size());
}

bool add_length_examples(const std::vector<std::string>& take_names) {
  const std::string path = length_examples_path();
  // The list is written first; the model is then rebuilt from the whole list, not just the new
  // takes.
  if (path.empty() || !add_to_take_list(path, take_names)) return false;
  use_player_length_examples();
  return true;
}
