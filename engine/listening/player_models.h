// Not real-time: reads files.
//
// Which listening models a player's following uses: those trained for the
// player's instrument, with the room background (measured here, else the installation's).
#pragma once

#include <string>
#include <vector>

// The installation's instruments ("instruments" in its data folder), one
// name a line, in file order; empty when the file is missing.
std::vector<std::string> installed_instruments();

// The instrument `player` plays: `chosen` when it is given (the engine
// keeps no list of players; its callers know the player's instrument),
// else the installation's first instrument; "" when there is none.
std::string player_instrument(const std::string& player, const std::string& chosen);

// A player's set-up of listening: the instrument's "quant.dat" and
// "distribution.dat" and the room's "background.dat" (background_path()), each read
// logged; without model files the untrained fallback (logged). Call before
// the piece is read: the instrument also shapes the note templates. False
// only for an instrument name that cannot name a folder.
bool use_player_listening_models(const std::string& player, const std::string& chosen);

// Why the room's levels the last set-up read were refused for the preset,
// naming the file; "" when they were read or there was no file.
const std::string& room_background_damage();

// The room measured on this machine (the window's room test), kept in the
// data root.
std::string measured_background_path();
// The background a player's models use: the room measured here when there
// is one, else the installation's.
std::string background_path();
