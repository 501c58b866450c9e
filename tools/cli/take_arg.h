// The PIECE TAKE arguments of the commands that work on a recorded take:
// the piece, the player (--player, "default"), the instrument
// (--instrument) and the range (--from/--to).
#pragma once

#include "app/take_analysis.h"
#include "tools/cli/args.h"

// False, with a message on standard error that begins with `command`,
// when a word cannot name what it stands for.
bool take_request(const char* command, const Args& args, TAKE_REQUEST* out);
