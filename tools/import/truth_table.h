// Ground-truth tables: a header line naming tab-separated columns, then one
// row per note. Rows are matched to solo notes by their "score_sec" column
// (the note's onset in the MIDI file, in seconds).
#pragma once

#include <string>
#include <vector>

struct TRUTH_ROW {
  double score_secs = 0;
  double value = 0;  // from the chosen column
};

// Rows whose chosen column is empty (no truth for that note) are left out.
// A missing column, or a cell that is not a number, stops naming the file
// and line.
std::vector<TRUTH_ROW> read_truth_table(const std::string& path, const std::string& column);

// For each onset (score seconds, increasing), the value of the row within
// 5 ms of it, or NaN when there is none.
std::vector<double> match_truth(const std::vector<TRUTH_ROW>& rows,
                                const std::vector<double>& onset_score_secs);
