// The PIECE argument of the commands that load a piece: a folder path
// (anything with a "/") or a plain tag under the data root's "scores".
#pragma once

#include <string>

#include "app/piece_load.h"
#include "tools/cli/args.h"

// Sets the piece folder (ending with "/") and tag. False, with a message
// on standard error that begins with `command`, when neither names a
// piece folder.
bool resolve_piece(const char* command, const std::string& word, std::string* folder,
                   std::string* tag);

// The --player option's name, else `fallback` ("" for no player). False,
// with a message on standard error that begins with `command`, when it is
// not a plain name.
bool resolve_player(const char* command, const Args& args, const std::string& fallback,
                    std::string* player);

// The folder of a player's marks and takes of a piece; "" for no player.
std::string player_piece_folder(const std::string& player, const std::string& tag);

// The --instrument option (the command line does not read the players'
// list: the option names the player's instrument), "" without it. False, with a message on standard
// error that begins with `command`, for an instrument the installation lacks.
bool resolve_instrument(const char* command, const Args& args, std::string* instrument);

// The piece loaded with the stages `request` asks for; false after saying
// why on standard error, the message beginning with `command`.
bool load_piece_saying_why(const char* command, const PIECE_LOAD& request);
