// Not real-time: reads files, allocates, takes seconds.
//
// The score follower's work on a recorded take, as the command line and the
// window ask for it: following the take as if it were played now, aligning
// it offline, and both measured against its true onsets. Each call loads the
// piece for listening, reads the take and builds the graph of its range.
#pragma once

#include <string>
#include <vector>

#include "app/piece_load.h"
#include "engine/measure/follower_errors.h"

struct TAKE_REQUEST {
  PIECE_LOAD piece;  // the take's piece and player; listening is always loaded
  std::string take;  // the take's name
  // A range of positions ("3+1/2"), both or neither; else the take's own
  // (its ".times"), else the whole piece.
  std::string from, to;
};

struct OPENED_TAKE {
  std::string name;
  double secs = 0;  // of solo audio
};

// How long a pass over the take took, against the audio it covered.
struct TIMED_PASS {
  bool done = false;
  double secs = 0;
};

// The piece loaded (with the stages `request.piece` asks for besides
// listening), the take's signals read, its range set and the range's graph
// built. False with `failure` saying why.
bool open_recorded_take(const TAKE_REQUEST& request, OPENED_TAKE* opened, std::string* failure);

// One solo note of the range after a follow.
struct FOLLOWED_NOTE_STATE {
  enum Kind { NOT_REACHED, HEARD, MISSED } kind;
  int note;
  const char* name;
  float online_onset_secs;  // where the follower placed it
  int detect_lag;           // tokens from the onset to its decision
  float detect_clock;       // when it was decided
  float aligned_secs;       // where the alignment placed it
  float onset_std_secs;     // the placing's deviation when missed
};

struct FOLLOW_REPORT {
  OPENED_TAKE take;
  TIMED_PASS alignment;  // the aligned onsets the follow is compared with
  TIMED_PASS follow;
  std::vector<FOLLOWED_NOTE_STATE> notes;
  int heard = 0;
};

// The take followed at full speed, after its alignment.
bool follow_recorded_take(const TAKE_REQUEST& request, FOLLOW_REPORT* report, std::string* failure);

struct ALIGN_REPORT {
  OPENED_TAKE take;
  TIMED_PASS alignment;
  int first_note = 0, last_note = -1;
  std::string times_path;  // the parse written
};

// The take aligned and its parse (".times", ".atm") written. False with
// `failure` when it cannot be opened or aligned ("Couldn't match audio to
// score").
bool align_recorded_take(const TAKE_REQUEST& request, ALIGN_REPORT* report, std::string* failure);

struct EVALUATE_REPORT {
  OPENED_TAKE take;
  TIMED_PASS alignment;
  FOLLOWER_ERRORS errors;
  int range_notes = 0;  // solo notes in the range
};

struct ORACLE_REPORT {
  OPENED_TAKE take;
  std::string written;  // the take's ".48o"
};

// The take's accompaniment as it would have sounded had prediction known
// the soloist's timing, from the take's alignment, into its ".48o" (see
// oracle_render.h); the piece is loaded with its orchestra and network.
// `between` runs every 100 ms while it renders (oracle_progress() says how
// far it is). False with `failure` when the take has no alignment or the
// file cannot be written.
bool render_oracle_of_take(const TAKE_REQUEST& request, void (*between)(), ORACLE_REPORT* report,
                           std::string* failure);
// The share of the oracle rendering done, 0 to 1.
double oracle_progress();

// The take aligned and followed, both measured against the true onsets at
// `truth_path` ("" for the take's own ".truth"; either form of
// read_true_onsets, `column` naming a table's column).
// False with `failure` when no solo note of the range has a true onset
// there; a truth file that cannot be read stops.
bool evaluate_recorded_take(const TAKE_REQUEST& request, const std::string& truth_path,
                            const std::string& column, EVALUATE_REPORT* report, std::string* failure);
