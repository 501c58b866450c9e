// Making a piece folder from a score file (a Standard MIDI File or
// MusicXML), with an optional orchestra recording and its note times: the
// one import the command line's import-midi and the window's Add Piece run.
//
// The folder is written under a temporary name inside the data root's
// "scores" and renamed to its tag only when every file is complete, so a
// failure at any point leaves no half-written piece behind.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/import/midi_file.h"
#include "engine/import/piece_layout.h"

struct UNSURE_ONSET {
  std::string place;  // "measure 3, beat 2"
  float sureness = 0;
};

// A score file as the importer reads it: a Standard MIDI File, or MusicXML
// (plain or .mxl), told apart by their content.
MIDI_FILE read_score_file(const std::string& path);

// A part of a score file as the user chooses it.
struct SCORE_PART {
  int number = 0;          // a track, a channel in a format 0 MIDI file, 1 for MusicXML's first part
  std::string name;        // "" when the file names none
  std::string instrument;  // "" when the file names none
  int notes = 0;
};
// The parts that hold notes, in increasing order.
std::vector<SCORE_PART> score_parts(const MIDI_FILE& score);

// The parts of a score file, a line each: number, name, notes.
std::string parts_listing(const MIDI_FILE& score);

struct MIDI_IMPORT {
  std::string midi_path;  // or a MusicXML file
  // Parts by name (the track's or part's name, any case) instead of number.
  std::string solo_part_name;
  std::vector<std::string> accomp_part_names;
  std::string tag;
  std::string title;  // empty: the file's sequence name, else the tag
  int solo_part = -1;
  std::vector<int> accomp_parts;  // empty: every other part with notes
  // The orchestra recording, aligned to the accompaniment's notes; the
  // note times, when given, win on their lines.
  std::string orchestra_audio;
  std::string orchestra_times;  // needs orchestra_audio
  std::function<void(const std::string& step, double done)> progress;  // optional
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
  int onsets_aligned = 0;       // ... the alignment placed
  int onsets_interpolated = 0;  // ... and those placed between them
  // How sure the alignment is (0 to 1, the median of its onsets'), and
  // the places it is least sure of, least sure first.
  float alignment_sureness = 0;
  std::vector<UNSURE_ONSET> least_sure;
  std::string alignment_unused;  // why the alignment was left out, when it was
};

MIDI_IMPORT_RESULT import_midi_piece(const MIDI_IMPORT& request);

// What the import made of the orchestra recording, in lines for the user:
// where the onsets came from, how sure the alignment is and the places to
// check first, and a warning when too many were only interpolated. "" for
// a piece without an orchestra.
std::string orchestra_import_report(const MIDI_IMPORT_RESULT& result);
