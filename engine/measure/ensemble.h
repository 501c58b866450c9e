// The ensemble report of a rehearsal: for every accompaniment note that
// sounds with a solo note, when the orchestra was heard minus when the
// soloist truly played; and how well the follower heard the soloist, on
// the same clock.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/measure/true_onsets.h"
#include "engine/score/rat.h"

// Where the rehearsal's clocks stand: the orchestra is heard `heard_after`
// seconds after its output time says; the soloist's recording was started
// `soloist_from` seconds in.
struct ENSEMBLE_CLOCKS {
  double heard_after = 0;
  double soloist_from = 0;
};

struct ENSEMBLE_NOTE {
  const char* name;      // the accompaniment note's
  double orchestra_secs;  // when it was heard
  double soloist_secs;    // when the soloist's note with it truly began
  double error_ms;        // orchestra minus soloist
};

struct ENSEMBLE_REPORT {
  // The follower: solo notes of the range that sound, those heard, and of
  // the heard ones with a true onset the onset error and the delay until
  // the note was decided (ms).
  int solo_notes = 0;
  int heard = 0;
  std::vector<double> onset_errors_ms;
  std::vector<double> delays_ms;
  // The orchestra: accompaniment notes of the range and those played; the
  // coincident ones with a true time for the soloist.
  int accomp_notes = 0;
  int played = 0;
  std::vector<ENSEMBLE_NOTE> coincident;
};

// After a rehearsal over solo notes first_note..last_note and accompaniment
// notes first_accomp..last_accomp of the loaded piece. Without a truth the
// offline alignment's onsets stand in.
ENSEMBLE_REPORT ensemble_report(const TRUE_ONSETS& truth, const ENSEMBLE_CLOCKS& clocks, int first_note,
                                int last_note, int first_accomp, int last_accomp);

// Where in the soloist's recording a rehearsal from `start` begins: a second
// before the range's first solo note with a true onset, or half the time
// from the note before it when that is less; 0 without one.
int64_t soloist_start_samples(RAT start, const TRUE_ONSETS& truth);
