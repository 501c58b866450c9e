// The tempo list of the loaded piece: seconds per whole note from each
// tempo change on, kept sorted by position in `score.tempo`.
#pragma once

#include "engine/score/rat.h"

// The meastime of the last change at or before r. An empty list, or a
// first change after r, stops the program.
float tempo_at(RAT r);

// Replaces the change at exactly r, or adds one; a full list stops.
void tempo_list_set(RAT r, float meastime, RAT beat, int bpm, int flag);

// Removes the change at exactly r, unless it is the first.
void tempo_list_remove(RAT r);

void tempo_list_sort();

// Seconds per whole note for `bpm` beats of num/den whole notes a minute.
inline float meastime_of(int beat_num, int beat_den, float bpm) {
  return 60.0f * static_cast<float>(beat_den) / (static_cast<float>(beat_num) * bpm);
}
