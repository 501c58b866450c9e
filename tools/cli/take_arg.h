// The PIECE TAKE arguments of the listening commands: loads the piece with
// the player's marks, the take's 8 kHz signals and its range, and builds
// the listening graph of that range.
#pragma once

#include <string>

#include "tools/cli/args.h"

struct OPENED_TAKE {
  std::string tag;
  std::string name;
  double secs = 0;  // of solo audio
  int saved_accomp_on_speakers = 1;
};

// False, with a message on standard error that begins with `command`,
// when the piece, the take or the range cannot be had. The range is
// --from/--to when given, else the take's ".times", else the whole piece.
// With `orchestra` the load reads the orchestra recording and its parse and
// builds the belief network too.
bool open_take(const char* command, const Args& args, OPENED_TAKE* out, bool orchestra = false);

// Puts back what open_take set for the take's duration.
void close_take(const OPENED_TAKE& opened);
