// The steps of a piece load that belong to listening and prediction. The
// score library calls them at their place in the load; those libraries
// fill the table when they start. An empty entry does nothing, so a piece
// loads with only the score library linked.
#pragma once

struct SCORE_HOOKS {
  // Prediction: the cue points from the solo notes whose `cue` is set.
  void (*set_cue_points)() = nullptr;
  // Prediction: a prior from accompaniment directive `dir`, which applies
  // to accompaniment note `accomp` ("set_meas_time", "a_tempo", "rit").
  void (*apply_directive)(int dir, int accomp) = nullptr;
  // Prediction: default priors of the pieces that have them built in.
  void (*install_default_priors)(const char* piece_tag) = nullptr;
  // Listening: the spectral templates from the solo sounding sets.
  void (*build_templates)() = nullptr;
  // Listening: the graph over solo notes first..last.
  void (*build_graph)(int first_note, int last_note) = nullptr;
  // Prediction: the player's training data for the piece.
  void (*read_training)() = nullptr;
};

extern SCORE_HOOKS score_hooks;
