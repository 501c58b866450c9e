// Not real-time: reads files, writes a piece folder, trains.
//
// Adding a piece from the window (Main > Add Piece): the score's parts to
// choose from, a tag proposed from the file's name, the choice checked
// before anything runs, and the import itself as a job for the background
// worker: the same import that the command line's import-midi runs.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "app/piece_import.h"

constexpr const char* NO_SCORE_FILE = "Please choose a score file";
constexpr const char* NO_SOLO_PART = "Please choose the solo part";
constexpr const char* NO_ACCOMPANIMENT = "Please choose at least one accompaniment part";
constexpr const char* TAG_NOT_PLAIN =
    "A piece's tag is a plain name: letters, digits, \"-\" or \"_\", not beginning with \".\"";
constexpr const char* NO_ORCHESTRA = "Please choose the orchestra recording the piece is rehearsed with";

// A score file as the dialog offers it.
struct SCORE_CHOICE {
  std::string failure;  // why the file cannot be read, naming it; "" when it can
  std::string title;    // the score's own title, else the file's name
  std::vector<SCORE_PART> parts;
};
SCORE_CHOICE read_score_choice(const std::string& path);

// A tag from `score_path`'s name (letters, digits, "-" and "_"; anything
// else becomes "-"), unique among the folders of the data root's
// "scores": "name", else "name-2", "name-3", ...
std::string proposed_tag(const std::string& score_path);

// Why `request` cannot run, in the user's words; "" when it can. The
// window rehearses only with an orchestra, so one is needed; a piece of
// the same tag is refused here (the window never replaces one); a table
// of note times is read here, so that its fault (naming the file and
// line) shows before the long job starts.
std::string add_piece_refusal(const MIDI_IMPORT& request);

struct ADD_PIECE_OUTCOME {
  std::string failure;  // the import's message when it failed
  std::string tag;
  std::string title;
  std::string report;  // what was made, for the user
};

// For the background worker: imports `request`, moving `*progress` from 0
// to 1 and filling `*outcome`; both are the caller's and must outlive the
// job. 1 when the piece was installed. It loads pieces as it goes: whatever
// piece was loaded before must be loaded again afterwards.
int add_piece_job(const MIDI_IMPORT& request, std::atomic<float>* progress, ADD_PIECE_OUTCOME* outcome);
