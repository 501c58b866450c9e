/*
 * Gathers the examples the timing model trains on: the player's takes named in the loaded piece's
 * take list, each read from its alignment file, and the piece's own accompaniment observations.
 * select_training_takes reads listed takes in list order, stopping after MAX_TIMING_TAKES readable
 * ones, then reverses them so the list's last entries come first. It then keeps a take only while
 * it holds some solo note that fewer than TAKES_PER_NOTE already kept takes hold. Every function
 * reads the loaded `score`; with an empty player folder, no take is read.
 */
#include "engine/prediction/training_examples.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/names.h"
#include "engine/core/read_file.h"
#include "engine/core/stop.h"
#include "engine/score/score_model.h"

namespace {

std::string take_atm_path(const std::string& take) {
  return std::string(score.player_folder) + take + ".atm";
}

// A take's onsets. A note the alignment did not place (a take stopped
// before it) is written with time 0; it is not an observation.
// A take whose alignment is missing is passed over; one that is there but
// cannot be read stops the training, naming it.
bool read_take(const std::string& take, EXAMPLE* example) {
  const std::string path = take_atm_path(take);
  if (!read_data_observation(path.c_str(), example)) {
    // A missing alignment makes the caller skip this take; any other read failure ends the
    // program.
    if (read_failed_as_missing()) return false;
    stop_program("%s", cannot_read(path).c_str());
  }
  // Dropping the untimed entries here means an unplaced note cannot count as covered in
  // select_training_takes.
  std::erase_if(example->entry, [](const EXAMPLE_ENTRY& e) { return e.time == 0; });
  return true;
}

}  // namespace

std::string take_list_path() {
  return std::string(score.player_folder) + score.piece_tag + ".bex";
}

bool add_to_take_list(const std::vector<std::string>& names) {
  // Short-circuits on an empty player folder, so no take list is written without a player.
  return score.player_folder[0] && add_to_take_list(take_list_path(), names);
}

TRAINING_EXAMPLES select_training_takes() {
  TRAINING_EXAMPLES read;
  std::vector<std::string> names;
  if (!score.player_folder[0] || !read_take_list(take_list_path(), &names)) return read;
  for (const std::string& name : names) {
    // Only readable takes are counted, so unreadable ones do not use up the cap.
    if (read.example.size() >= MAX_TIMING_TAKES) break;
    EXAMPLE example;
    if (!read_take(name, &example)) continue;
    read.example.push_back(std::move(example));
    read.take.push_back(name);
  }
  // Both vectors are reversed together, so example[i] still pairs with take[i].
  std::reverse(read.example.begin(), read.example.end());
  std::reverse(read.take.begin(), read.take.end());

  TRAINING_EXAMPLES kept;
  // covered[s] counts the kept takes that hold solo note s.
  std::vector<int> covered(score.num_solo, 0);
  for (size_t i = 0; i < read.example.size(); ++i) {
    const EXAMPLE& example = read.example[i];
    bool teaches = false;
    // With TAKES_PER_NOTE 3, a note already in three kept takes no longer keeps an older take on
    // its own. If that take also holds a note covered only twice, it is kept anyway.
    for (int s = 0; s < score.num_solo && !teaches; ++s)
      teaches = covered[s] < TAKES_PER_NOTE && find_in_example(example, score.solo[s].name);
    if (!teaches) continue;
    // Counts rise for every note the kept take holds, including notes already past the limit.
    for (int s = 0; s < score.num_solo; ++s)
      if (find_in_example(example, score.solo[s].name)) ++covered[s];
    log_line("training on %s\n", read.take[i].c_str());
    kept.example.push_back(example);
    kept.take.push_back(read.take[i]);
  }
  return kept;
}

TRAINING_EXAMPLES last_take_example() {
  TRAINING_EXAMPLES last;
  std::vector<std::string> names;
  if (!score.player_folder[0] || !read_take_list(take_list_path(), &names) || names.empty())
    return last;
  const std::string& name = names.back();
  if (name.size() < 3) stop_program("this can't be right: fname = %s\n", name.c_str());
  EXAMPLE example;
  if (!read_take(name, &example)) return last;
  log_line("training on %s\n", name.c_str());
  last.example.push_back(std::move(example));
  last.take.push_back(name);
  return last;
}

TRAINING_EXAMPLES accompaniment_example() {
  // Unlike a take, a missing accompaniment file is not skipped: it stops the program.
  const std::string path = std::string(score.full_path) + ".atm";
  EXAMPLE example;
  if (!read_data_observation(path.c_str(), &example)) stop_program("%s", cannot_read(path).c_str());
  for (const EXAMPLE_ENTRY& e : example.entry)
    if (e.time == 0) stop_program(" 0 value at %s in %s\n", e.name.c_str(), path.c_str());
  TRAINING_EXAMPLES accomp;
  accomp.example.push_back(std::move(example));
  // The example is filed under the piece tag, since it comes from no take.
  accomp.take.push_back(score.piece_tag);
  return accomp;
}
