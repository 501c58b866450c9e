// Not real-time: reads and writes files.
//
// The player's stored examples for the note-length model: the takes the
// player verified, listed in the player's piece folder as TAG ".ex" (take
// names, oldest first), each read from its parse (first and last note, the
// onset token of each note).
#pragma once

#include <string>
#include <vector>

// player's piece folder + tag + ".ex"; "" when the piece was read without
// a player.
std::string length_examples_path();

// Sets every solo note's length model from the loaded piece's player's
// examples (nominal lengths alone without a player, a list or a readable
// parse). Returns how many examples it read. The graph must then be built
// again for the follower to see them.
int use_player_length_examples();

// Adds verified takes to the player's examples (each once) and applies
// them. False when the list cannot be written.
bool add_length_examples(const std::vector<std::string>& take_names);
