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
