// Not real-time: builds tables.
//
// Listening's stage of a piece load, after the score is read with the
// player's listening models in place: the spectral templates of the solo
// sounding sets, the note-length model from the player's examples and the
// graph over the whole solo part.
#pragma once

void prepare_piece_listening();

// The length model from the player's examples, then the graph of solo
// notes first ... last; a piece without solo notes has nothing to follow.
void build_piece_graph(int first, int last);

// Forgets what listening holds of the piece loaded before: its graph, the
// follower's lists, the last alignment's posteriors and the take's signals.
void forget_piece_listening();
