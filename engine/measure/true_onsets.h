// The true onsets of a take's solo notes, as measurements read them: the
// seconds into the soloist's recording at which each note truly began.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/score/rat.h"

// By solo note name.
using TRUE_ONSETS = std::map<std::string, double>;

// A take's true onsets, from either form:
//  - "name seconds" lines (a take's ".truth"), blank lines skipped;
//  - a table whose header line names tab-separated columns, one row per
//    note, matched to the loaded piece's solo notes by "score_sec" (the
//    onset in the MIDI file, seconds) and read from `column`; a row whose
//    cell in `column` is empty has no onset.
// Stops, naming the file, when it cannot be read, when a table has no such
// column (or none was named), when a line is of neither form, and when it
// gives no onset at all.
TRUE_ONSETS read_true_onsets(const std::string& path, const std::string& column = "");

// One row of a table: its "score_sec" and the chosen column's value.
struct TRUTH_ROW {
  double score_secs = 0;
  double value = 0;
};

// The rows of a table (the header form above) in order of score time; rows
// whose cell in `column` is empty are left out. Stops as above.
std::vector<TRUTH_ROW> read_truth_table(const std::string& path, const std::string& column);

// For each onset (score seconds, increasing), the value of the row within
// 5 ms of it, or NaN when there is none.
std::vector<double> match_truth(const std::vector<TRUTH_ROW>& rows,
                                const std::vector<double>& onset_score_secs);

// The ".info" value "lead_in_secs" of the piece at `piece_path` (folder +
// tag): the silence import-midi dropped before position 0; 0 when it has
// none. A value that is not a number of seconds stops, naming the file.
double read_lead_in_secs(const std::string& piece_path);

// Where a position of the loaded piece lies in its score file, in seconds
// at the file's own tempo: the lead-in plus the seconds from position 0
// through the tempo list. The "score_sec" of a truth table and the
// score_seconds of a note times file are these.
double position_score_secs(RAT pos, double lead_in_secs);
