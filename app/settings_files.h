// The small settings files of the data root and the installation data.
#pragma once

#include <string>

#include "engine/score/rat.h"

// The data root followed by the file name.
std::string settings_path(const std::string& name);

// "sound_info.dat": both rates 48000, then the two little-endian floats of
// the file; logs "output sr = %f input sr = %f", or "couldn't read %s ---
// using defaults" when the file cannot be read.
void read_sound_info();

// "parms.mix": defaults first, then each value that lies in its range.
void read_mix_settings();
// After read_mix_settings(): "" unless the file is there but could not be
// read or holds no value that reads; then what is wrong, naming it.
const std::string& mix_settings_problem();
// False, with the old file left whole, when it cannot be written.
bool write_mix_settings();

// "preferences": audio_intro (a missing file counts as 1).
void read_preferences();
bool write_preferences();

// "player_state.dat": the last player, piece and performance range.
bool write_player_state(const std::string& player, const std::string& tag, RAT range_start,
                        RAT range_end);
// False when the file is missing or holds no player and tag.
bool read_player_state(std::string* player, std::string* tag);

// "audio/<player>/mic_level.dat": the player's microphone volume, a percent of
// the 28-step table (the sound check's choice). False
// (and nothing touched) for a player name that is not a plain name.
bool write_mic_level(const std::string& player, int gain_index);
bool read_mic_level(const std::string& player, int* gain_index);
