// Loading the chosen piece for the window: the stages of a piece load in
// their order, for the player and tag of the selection.
#pragma once

// Loads the piece of `selection.tag` for `selection.player`: score, the
// player's marks, the orchestra's parse and recording, the timing model.
// Sets the selection's title and the take's player, piece and range (the
// whole piece until a range is chosen). 1, or 0 (logged) on failure.
int load_piece();

// What follows a successful load outside the window: "player_state.dat".
bool finish_piece_load_files();
