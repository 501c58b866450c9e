// Names that become parts of paths (players, piece tags, take names) come
// from users and from files. Only a plain name may: no separator, nothing
// that would lead a path outside its folder, and no leading "." (which
// would make a hidden entry, or "." and "..").
#pragma once

#include <string>

bool is_safe_name(const std::string& name);

// A player's name: a plain name of at most PLAYER_NAME_MAX bytes without a
// comma (the player list separates its fields with commas).
constexpr int PLAYER_NAME_MAX = 24;
bool is_player_name(const std::string& name);

// Why a name is refused, for the message after "\"NAME\" ".
constexpr const char* PLAYER_NAME_RULE =
    "cannot be a player name: at most 24 characters, without \"/\" or \",\", not beginning "
    "with \".\"";
