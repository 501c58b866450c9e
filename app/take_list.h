// The player's takes of the piece as "Choose Take" shows them, and the
// deletion of one ("Delete Rehearsal").
#pragma once

#include <string>
#include <vector>

struct TAKE_DETAILS {
  std::string name;
  std::string date;       // when it was recorded, "2026-12-14 09:30"
  double seconds = 0;     // the soloist's recording
  std::string range;      // "3+0/1 to 12+0/1"; "" without one
  bool aligned = false;   // its notes are placed (not stopped early)
  bool verified = false;  // in the listening examples (".ex")
  bool training = false;  // in the timing model's take list (".bex")
};

// The takes of the current player and piece, in number order.
std::vector<TAKE_DETAILS> take_details();

struct TAKE_DELETION {
  std::vector<std::string> deleted;  // the files removed
  bool was_training = false;  // it was in ".bex": the timing model still holds it
  bool was_verified = false;  // it was in ".ex"
  std::string failure;        // what could not be done, with the file and why; "" when all went
};

// Removes every file of take `name` of the current player and piece (the
// take name, ".", an extension: its audio, parses, marks and shift; not an
// exported ".wav") and takes it out of both training lists, so that a
// later take given the same number is not taken for it. Nothing of another
// take is touched. The lists go first: when one cannot be rewritten
// nothing is deleted (a list naming a take that is gone would stop
// training). The note-length examples are applied again at once;
// retraining the timing model when `was_training` is the caller's.
TAKE_DELETION delete_take(const std::string& name);
