// The PIECE TAKE arguments of the commands that work on a recorded take:
// the piece, the player (--player, "default"), the instrument
// (--instrument) and the range (--from/--to).
#pragma once

#include <string>

#include "app/take_analysis.h"
#include "tools/cli/args.h"

// The TAKE word: a take's name (demo.000) in the player's folder of piece
// `tag`, or the path of one of its files (or of its name) in a player's
// folder of this data root, which then names the player. `player` comes in
// as --player or the default (`player_given` when --player was on the
// line). False, with a message on standard error that begins with
// `command`, when the word cannot be such a take.
bool resolve_take(const char* command, const std::string& word, const std::string& tag, bool player_given,
                  std::string* player, std::string* name);

// False, with a message on standard error that begins with `command`,
// when a word cannot name what it stands for.
bool take_request(const char* command, const Args& args, TAKE_REQUEST* out);
