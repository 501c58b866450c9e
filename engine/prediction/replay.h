// Not real-time: allocates.
//
// A performance's observed onsets replayed into the timing model, one by
// one in time order, with what prediction expected at each step: how the
// model would have predicted the accompaniment had it heard the soloist so.
// The piece is loaded with its network built.
#pragma once

#include <vector>

#include "engine/prediction/example.h"
#include "engine/score/rat.h"

// The loaded piece's first and last note positions, solo or accompaniment.
void whole_piece_range(RAT* from, RAT* to);

// One observed note and what prediction said around it.
struct REPLAY_STEP {
  const char* name;  // the observed note
  float time;        // its observed onset
  // The accompaniment note that sounds with an observed solo note, as
  // predicted before the soloist's note was entered; -1 when none was.
  int coincident = -1;
  double coincident_predicted = 0;
  // The next accompaniment note still to sound after this step, and where
  // prediction expects it (variance +inf when unknown); -1 when none is left.
  int next = -1;
  double next_mean = 0, next_variance = 0;
};

struct REPLAY {
  int unknown_names = 0;  // names of the parse that are no note of the piece
  int first_accomp = 0, last_accomp = -1;  // the range's accompaniment notes
  std::vector<REPLAY_STEP> steps;
  // Per accompaniment note, the prediction made when the solo onset before
  // it was observed; NaN where none was.
  std::vector<double> predicted;
};

// The notes of `parse` between `from` and `to` (inclusive) entered in time
// order, each followed by a recalculation, from the prior state.
REPLAY replay_onsets(const EXAMPLE& parse, RAT from, RAT to);

// |prediction - truth| in milliseconds for each accompaniment note of the
// range that `truth` names and that was predicted.
std::vector<double> replay_errors_ms(const REPLAY& replay, const EXAMPLE& truth);
