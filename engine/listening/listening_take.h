// Not real-time: reads files.
//
// A recorded take made ready for listening, as every command that follows,
// aligns or trains on a take needs it: the take of the current player and
// piece (select_player_piece, with the piece read), its 8 kHz signals, the
// range it was recorded for and the graph of that range.
#pragma once

#include <string>

#include "engine/score/rat.h"

// Selects take `name` and hands listening its ".raw" and, when it has one,
// its ".ork" as the accompaniment reference. Returns the seconds of solo
// audio, or -1 with `error` set when the take or its audio cannot be had.
double read_listening_take(const std::string& name, std::string* error);

// The range the take was recorded for: its ".times" (read into the score,
// hand-placed onsets with it), else the whole piece with no note placed.
// A ".times" that is there but does not read is named in `damaged`, when
// given ("" otherwise).
void recorded_range(RAT* start, RAT* end, std::string* damaged = nullptr);

// The performance range and the follower's range, and the graph of its
// solo notes; false when the range holds none.
bool prepare_range(RAT start, RAT end);
