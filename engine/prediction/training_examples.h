// The examples the timing model learns from: the player's takes named in the
// take list (".bex" in the player's piece folder), each read from its ".atm",
// and the orchestra recording's own note times (the piece's ".atm").
//
// Between performances only: reads files and allocates.
#pragma once

#include <string>
#include <vector>

#include "engine/core/take_lists.h"
#include "engine/prediction/example.h"

constexpr int MAX_TIMING_TAKES = 300;
// Each solo note learns from at least this many of its most recent takes.
constexpr int TAKES_PER_NOTE = 3;

struct TRAINING_EXAMPLES {
  std::vector<EXAMPLE> example;
  std::vector<std::string> take;  // the take each example came from
};

// The loaded piece's take list: player's piece folder + tag + ".bex".
std::string take_list_path();

// Appends the names not listed yet to the loaded piece's take list
// (add_to_take_list of engine/core/take_lists.h). False when it cannot be
// written or no player's piece is loaded.
bool add_to_take_list(const std::vector<std::string>& names);

// Every listed take that still teaches something, most recent first: a take
// is used while it holds a solo note that fewer than three more recent
// takes have covered ("training on %s" for each). Unreadable takes are left
// out; at most 300 are read. Notes a take's alignment did not place (time 0,
// a take stopped early) are not observations.
TRAINING_EXAMPLES select_training_takes();

// The last take of the list alone; none when the list cannot be read or is
// empty. A name shorter than three characters stops the program.
TRAINING_EXAMPLES last_take_example();

// The piece's accompaniment observations. Stops the program when they cannot
// be read ("failed reading data observation") or hold a time of 0.
TRAINING_EXAMPLES accompaniment_example();
