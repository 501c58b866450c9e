/*
 * Holds the single global take selection and builds every take and piece path from it. The
 * selection setters copy names into fixed buffers only after checking them, and they return false
 * with nothing changed otherwise. select_player_piece clears the take name, so a name from the
 * previous piece never pairs with the new folder. set_performance_range derives the first and last
 * solo notes from the loaded score.
 */
#include "engine/takes/take_state.h"

#include <cstdio>

#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/score/score_model.h"

TAKE take;

void take_reset() { take = TAKE{}; }

namespace {

bool fits(const std::string& name) {
  // The limit is strictly below TAKE_TEXT so the name and its terminating NUL fit the buffer.
  return is_safe_name(name) && name.size() < static_cast<size_t>(TAKE_TEXT);
}

}  // namespace

void unselect_take() { take.name[0] = '\0'; }

bool select_player_piece(const std::string& player, const std::string& tag) {
  if (!is_player_name(player) || !fits(tag)) return false;
  std::snprintf(take.player, sizeof take.player, "%s", player.c_str());
  std::snprintf(take.tag, sizeof take.tag, "%s", tag.c_str());
  take.name[0] = '\0';
  return true;
}

bool select_take(const std::string& name) {
  if (!fits(name)) return false;
  std::snprintf(take.name, sizeof take.name, "%s", name.c_str());
  return true;
}

void set_performance_range(RAT start, RAT end) {
  PERFORMANCE_RANGE& r = take.range;
  r.start = start;
  r.end = end;
  r.start_time = rat_to_float(start);
  r.end_time = rat_to_float(end);
  r.firstnote = 0;
  // With solo notes at 0, 1/2 and 1 and a range 1/2 to 1, firstnote is 1 and lastnote 2. When
  // every note lies before start, firstnote equals num_solo; when every note lies after end,
  // lastnote is -1.
  while (r.firstnote < score.num_solo && rat_cmp(score.solo[r.firstnote].wholerat, start) < 0)
    ++r.firstnote;
  r.lastnote = score.num_solo - 1;
  while (r.lastnote >= 0 && rat_cmp(score.solo[r.lastnote].wholerat, end) > 0) --r.lastnote;
}

std::string take_folder() {
  return data_root() + "audio/" + take.player + "/" + take.tag + "/";
}

std::string take_file(const char* ext) { return take_file_of(take.name, ext); }

std::string take_file_of(const std::string& take_name, const char* ext) {
  return take_folder() + take_name + "." + ext;
}

std::string piece_path() { return data_root() + "scores/" + take.tag + "/" + take.tag; }
