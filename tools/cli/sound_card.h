// The sound card a live command uses: --device NAME, else the choice kept in
// "drivers", asked again on a terminal when the list offered has changed.
#pragma once

#include <string>
#include <vector>

#include "tools/cli/args.h"

// Prints why on standard error and returns false when there is none: no
// device at all, no choice (and no terminal to ask on), the file device.
bool live_device(const char* command, const Args& args, std::string* device);

// The list with its numbers, the chosen entry marked.
void print_devices(const std::vector<std::string>& offered, const std::string& chosen);

// The microphone volume a player's tests and rehearsals start from: the
// sound check's choice ("mic_level.dat") when there is one, else the
// setting.
float player_mic_fraction(const std::string& player);

// Before a live command: boost off, the output up, the player's microphone
// volume, on the mixer behind the device.
void prepare_mixer(const std::string& device, const std::string& player);
