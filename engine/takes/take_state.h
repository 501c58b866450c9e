// The current take: whose it is (player and piece), its name, and the
// performance range it covers. The one instance `take`.
//
// Player, piece tag and take name become parts of paths, so only plain
// names are accepted (see engine/core/names.h).
#pragma once

#include <cstdint>
#include <string>

#include "engine/score/rat.h"

constexpr int TAKE_TEXT = 256;
constexpr int MAX_TAKES = 1000;  // take numbers 000 to 999

struct PERFORMANCE_RANGE {
  RAT start{0, 1};
  RAT end{0, 1};
  float start_time = 0;
  float end_time = 0;
  int32_t firstnote = 0;  // first solo note at or after start
  int32_t lastnote = -1;  // last solo note at or before end
};

struct TAKE {
  char player[TAKE_TEXT] = {};
  char tag[TAKE_TEXT] = {};   // the piece's score tag
  char name[TAKE_TEXT] = {};  // tag + "." + three digits; empty before the first
  PERFORMANCE_RANGE range;
};

extern TAKE take;

void take_reset();

// False, with nothing changed, unless the player is a player's name and the
// tag a plain name (engine/core/names.h).
bool select_player_piece(const std::string& player, const std::string& tag);
// False, with nothing changed, unless it is a plain name.
bool select_take(const std::string& name);
// No take is current (the current one was deleted).
void unselect_take();

// Sets the range and finds its first and last solo notes in the score.
void set_performance_range(RAT start, RAT end);

// data root + "audio/" + player + "/" + tag + "/"
std::string take_folder();
// The current take's file with extension `ext` ("times", "raw", ...).
std::string take_file(const char* ext);
// Another take's file, in the current take folder.
std::string take_file_of(const std::string& take_name, const char* ext);
// data root + "scores/" + tag + "/" + tag: the stem of the piece's files.
std::string piece_path();
