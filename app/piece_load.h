// Not real-time: reads files, allocates, builds tables.
//
// Loading a piece: the one load the command line and the window run. Its
// stages, in order, each after the one before has succeeded:
//   the player's listening models (the instrument shapes the templates),
//   the score, with the player's marks,
//   listening's tables: templates, the note-length model, the graph,
//   prediction's: cue points and the trained timing model,
//   the orchestra recording (".raw" or ".voc") and its ".tap",
//   the orchestra's parse (".times"),
//   the belief network, from the trained model and the orchestra's parse.
// A caller asks only for the stages it needs after the score.
#pragma once

#include <string>

struct PIECE_LOAD {
  std::string folder;      // the piece's folder, ending with "/"
  std::string tag;         // its files are folder + tag + extension
  std::string player;      // "" loads no player's marks, models or training
  std::string instrument;  // "": the player's by the player list, else the first installed
  bool listening = false;   // the player's models and listening's tables
  bool prediction = false;  // prediction's tables and the belief network
  bool orchestra = false;   // the orchestra recording, its ".tap" and parse
};

// True when every stage asked for succeeded; else false with `failure`
// saying which and why ("Couldn't read score: ..."). Nothing of the piece
// loaded before remains (its graph, network, orchestra recording, take); a
// failed load leaves the new piece partly loaded. Some faults of a piece's
// files stop the program instead.
bool load_piece(const PIECE_LOAD& request, std::string* failure);

// What the last load_piece() did without, for the musician: a damaged file
// it read past, named, and what it used in its place; "" when nothing.
const std::string& piece_load_warning();
