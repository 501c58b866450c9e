// The range of measures to rehearse ("choose range"): the positions a
// measure offers, the checks on a start and an end, and the range history,
// up to 30 named ranges: those supplied with the piece (its ".hst",
// read-only) and the player's own (the player's "hst" in the player's
// piece folder; an older binary "rng" there when neither text file exists).
#pragma once

#include <string>
#include <vector>

#include "engine/score/rat.h"

constexpr int MAX_RANGE_POSITIONS = 1000;
constexpr int MAX_RANGES = 30;

constexpr const char* START_NOT_SET = "start position not set";
constexpr const char* END_NOT_SET = "end position not set";
constexpr const char* START_NOT_BEFORE_END = "start position must be before end position";

// The passes the score makes through the measure printed `number` (2 for a
// measure inside a repeat); 0 when the score has no such measure.
int measure_passes(int number);
// The highest printed measure number of the loaded score.
int last_measure_number();
// The printed number and the pass of the measure that holds `position`
// (the pickup is the first measure's).
void measure_pass_of(RAT position, int* number, int* pass);

// Every distinct onset of a solo or accompaniment note inside pass `pass`
// of the measure printed `number`, in score order (the pickup counts with
// the first measure); empty when the score has no such measure. With
// `every_accomp_onset`, also the accompaniment's note-ons that reduce to
// beats left out. More than MAX_RANGE_POSITIONS stop the program ("out of
// room in add_pos_el_list").
std::vector<RAT> measure_positions(int number, int pass, bool every_accomp_onset = false);

// "" when `start` and `end` make a range, else the message that says why.
std::string range_refusal(const RAT* start, const RAT* end);

struct RANGE_ENTRY {
  std::string name;
  RAT start;
  RAT end;
  bool from_piece = false;  // supplied with the piece: never written back
};

struct RANGE_HISTORY {
  std::vector<RANGE_ENTRY> entries;  // the piece's first, then the player's
};

// The files of the current player and piece.
std::string piece_range_path();   // the piece's ".hst"
std::string player_range_path();  // the player's "hst"
std::string legacy_range_path();  // the player's older binary "rng"

// The piece's ".hst", then the player's "hst" (each line: a name, a tab,
// the start and the end in measure notation separated by blanks); the
// binary "rng" when neither exists. Lines that do not read are skipped
// (logged). At most MAX_RANGES entries.
RANGE_HISTORY read_range_history(const std::string& piece_hst, const std::string& player_hst,
                                 const std::string& rng);

// Adds a named range unless one with the same start and end is there;
// the history keeps MAX_RANGES, the player's oldest range giving way.
// False when nothing was added.
bool add_range(RANGE_HISTORY* history, const std::string& name, RAT start, RAT end);

// The player's entries, "name\tstart\tend" a line, whole or not at all.
bool write_range_history(const RANGE_HISTORY& history, const std::string& player_hst);

// How the "Range List" shows an entry: "%s  %s --- %s" (name, start, end).
std::string range_list_text(const RANGE_ENTRY& entry);

// "Ok" with a valid range: the performance range, the history with it
// (written back), "player_state.dat". False when a file could not be
// written (the range is set all the same).
bool choose_range(const std::string& name, RAT start, RAT end);
