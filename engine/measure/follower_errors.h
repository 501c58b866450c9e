// How well the score follower heard a take: each solo note of a range that
// has a true onset, against the onset the follower reported as it played
// (online) and the one the offline alignment placed.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/measure/true_onsets.h"

// One solo note with a true onset; NaN where there is no such figure.
struct FOLLOWED_NOTE {
  const char* name;
  double true_secs;
  double offline;  // aligned - true, seconds
  double online;   // reported - true
  double delay;    // detection time - true
  bool repeat;     // the same pitches as the note before it
};

struct FOLLOWER_ERRORS {
  size_t notes = 0;             // solo notes of the range with a true onset
  size_t repeats = 0;           // of them, repeated pitches
  std::vector<double> online;   // |reported - true| seconds, of the notes heard
  std::vector<double> offline;  // |aligned - true| seconds, when the take was aligned
  std::vector<double> delay;    // detection time - true onset, seconds, of the notes heard
  std::vector<double> repeat_online;  // `online` of the repeated pitches
  std::vector<FOLLOWED_NOTE> per_note;
};

// Over solo notes first..last of the loaded piece, after a follow (and an
// alignment when `aligned`).
FOLLOWER_ERRORS follower_errors(const TRUE_ONSETS& truth, int first_note, int last_note, bool aligned);
