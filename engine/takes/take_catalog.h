// What a player has recorded of a piece: the takes in the current take
// folder, in number order, with what each one holds.
#pragma once

#include <string>
#include <vector>

struct TAKE_SUMMARY {
  std::string name;
  double seconds = 0;      // the soloist's recording (8 kHz ".raw")
  std::string start_pos;   // the range, as the ".times" holds it; empty without one
  std::string end_pos;
  bool aligned = false;    // the ".times" places notes (not a take stopped early)
  bool has_onsets = false; // an ".atm" to learn from
  std::string recovered;   // a take cut off and recovered: its note; "" otherwise
  bool recording = false;  // marked as being recorded (another process records
                           // it, or it awaits recovery)
};

// The takes of the current take folder (take_folder()): every name
// tag + ".%03d" whose ".raw" exists or that is marked as being recorded.
std::vector<TAKE_SUMMARY> list_takes();
