// Listening's steps in a piece load: the spectral templates, and the graph
// over the whole solo part with the note-length model from the player's
// examples.
#pragma once

// Fills listening's entries of the score loader's hook table.
void install_listening_score_hooks();

// The length model from the player's examples, then the graph of solo
// notes first ... last; a piece without solo notes has nothing to follow.
void build_piece_graph(int first, int last);
