// Real-time: allocates nothing, takes no lock, touches no disk.
//
// The rules by which the follower decides that the awaited note has begun,
// apart from the lists they read.
#pragma once

#include "engine/listening/follower.h"
#include "engine/listening/hypotheses.h"

// The share of the forward probability at the awaited note or later.
double awaited_share(const HYP_LIST& forward, int awaited);

// Enough probability has reached the awaited note (or later) to look back
// for its onset with patience: more than 0.95, or 0.75 for a trigger note.
// Above SHARP_READY_SHARE the lookback takes only a sharp onset.
bool ready_to_decide(const HYP_LIST& forward, int awaited);

// An onset spread over less than MAX_STD_SECS_DETECT is heard; at the
// limit it is not.
inline bool accurate_onset(double std_secs) { return std_secs < MAX_STD_SECS_DETECT; }

struct ONSET_DECISION {
  bool decided = false;
  int lag = 0;          // the most probable onset; of equal maxima the smaller lag
  double std_secs = 0;  // the spread of the onset over the lags
  bool accurate = false;
};

// entered[i] is the posterior probability that the note began i tokens
// ago, for the lags looked at so far. Decided once the lags still to come
// could no longer overtake the most probable one. Heard (accurate) when
// its spread is under MAX_STD_SECS_DETECT, or when more than HELD_PEAK_SHARE
// of it lies within SHARP_ONSET_TOKENS of the peak, spread there so little.
ONSET_DECISION decide_onset(const double* entered, int lags);

// A sharp, confident onset, taken at once: more than SHARP_ONSET_SHARE of
// all the probability says the note began within SHARP_ONSET_TOKENS of the
// most probable lag. A re-struck repeated pitch looks like this long before
// the rest of the probability leaves the note held before it.
ONSET_DECISION decide_sharp_onset(const double* entered, int lags);
