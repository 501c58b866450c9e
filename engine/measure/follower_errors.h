// How well the score follower heard a take: each solo note of a range that
// has a true onset, against the onset the follower reported as it played
// (online) and the one the offline alignment placed.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/measure/true_onsets.h"

struct FOLLOWER_ERRORS {
  size_t notes = 0;             // solo notes of the range with a true onset
  std::vector<double> online;   // |reported - true| seconds, of the notes heard
  std::vector<double> offline;  // |aligned - true| seconds, when the take was aligned
  std::vector<double> delay;    // detection time - true onset, seconds, of the notes heard
};

// Over solo notes first..last of the loaded piece, after a follow (and an
// alignment when `aligned`).
FOLLOWER_ERRORS follower_errors(const TRUE_ONSETS& truth, int first_note, int last_note, bool aligned);
