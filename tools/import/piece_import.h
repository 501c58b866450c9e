// Making a piece folder from a Standard MIDI File, with an optional
// orchestra recording and its note times.
//
// The folder is written under a temporary name inside the data root's
// "scores" and renamed to its tag only when every file is complete, so a
// failure at any point leaves no half-written piece behind.
#pragma once

#include <string>
#include <vector>

#include "tools/import/midi_file.h"
#include "tools/import/piece_layout.h"

struct MIDI_IMPORT {
  std::string midi_path;
  std::string tag;
  std::string title;  // empty: the file's sequence name, else the tag
  int solo_part = -1;
  std::vector<int> accomp_parts;  // empty: every other part with notes
  std::string orchestra_audio;    // both or neither
  std::string orchestra_times;
  bool replace = false;  // an existing piece of this tag is replaced
};

struct MIDI_IMPORT_RESULT {
  std::string folder;  // the piece folder, ending with "/"
  std::string title;
  MIDI_FILE midi;
  PIECE_LAYOUT layout;
  double orchestra_secs = 0;  // 0 without an orchestra
  bool wrote_ogg = false;
  std::string timing_model;  // the accompaniment-only model learnt from the orchestra
  int onsets_from_file = 0;     // accompaniment onsets the note times place
  int onsets_interpolated = 0;  // ... and those placed between them
};

MIDI_IMPORT_RESULT import_midi_piece(const MIDI_IMPORT& request);
