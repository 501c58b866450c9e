// Making a take from a recording: the soloist at 48 kHz (".48k"), reduced
// to the 8 kHz listening signal (".raw"), and with a truth table the true
// onset of each solo note (".truth", "name<TAB>seconds" as in ".atm"). Given
// also the true onsets of the soloist who played with the orchestra
// recording, the take's ideal accompaniment (".ideal", the same form, by
// accompaniment note): the orchestra's note times moved onto the take.
#pragma once

#include <string>

struct TAKE_IMPORT {
  std::string piece;  // the piece's tag
  std::string audio;
  std::string player = "default";
  std::string truth;         // the true onsets, in either form of read_true_onsets
  std::string truth_column;  // a table's column of onsets
  std::string original;         // the orchestra recording's soloist: true onsets, either form
  std::string original_column;  // its table's column
};

struct TAKE_IMPORT_RESULT {
  std::string name;  // the new take's name
  std::string folder;
  double secs = 0;
  int frames = 0;          // analysis frames of the ".raw"
  int truth_notes = 0;     // solo notes given a true onset
  int sounding_notes = 0;  // solo notes that start a pitch
  int ideal_notes = 0;     // accompaniment notes given an ideal time
};

// The piece must load. Files are written in the take folder under the
// next free take name, the ".raw" last (it is what claims the name); a
// failure removes what was written.
TAKE_IMPORT_RESULT import_take(const TAKE_IMPORT& request);
