// The ensemble report of a rehearsal: for every accompaniment note that
// sounds with a solo note, when the orchestra was heard minus when the
// soloist truly played; and how well the follower heard the soloist, on
// the same clock.
#pragma once

#include <cmath>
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
  bool after_hold = false;  // the first shared note after a note the soloist held
  // When the follower decided the soloist's note, ms after it truly began;
  // NaN when it was not heard.
  double decided_ms = NAN;
};

// A shared note against the ideal accompaniment: the orchestra as the real
// ensemble played it, moved onto the take's timing.
struct IDEAL_NOTE {
  const char* name;
  double ideal_secs;  // on the device clock
  double error_ms;    // orchestra minus ideal
  double wobble_ms;   // |error - the take's signed median|: what no constant lead or lag explains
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
  // Given the take's ideal accompaniment: the shared notes that have an
  // ideal time, and the signed median of their errors.
  std::vector<IDEAL_NOTE> ideal;
  double ideal_signed_median_ms = 0;
};

// After a rehearsal over solo notes first_note..last_note and accompaniment
// notes first_accomp..last_accomp of the loaded piece. Without a truth the
// offline alignment's onsets stand in. `ideal` (by accompaniment note, on
// the soloist's recording's clock) may be empty.
ENSEMBLE_REPORT ensemble_report(const TRUE_ONSETS& truth, const ENSEMBLE_CLOCKS& clocks, int first_note,
                                int last_note, int first_accomp, int last_accomp,
                                const TRUE_ONSETS& ideal = {});

// The solo notes of first_note..last_note the soloist held: the true time
// to the next sounding note over its score length is above 1.5 times the
// median of that ratio over the range (as a fermata is told in a recording).
std::vector<int> held_notes(const TRUE_ONSETS& truth, int first_note, int last_note);

// Where in the soloist's recording a rehearsal from `start` begins: a second
// before the range's first solo note with a true onset, or half the time
// from the note before it when that is less; 0 without one.
int64_t soloist_start_samples(RAT start, const TRUE_ONSETS& truth);
