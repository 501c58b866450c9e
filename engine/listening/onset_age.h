// Real-time: accomp_onset_age allocates nothing, takes no lock, touches no disk.
//
// How long ago the accompaniment last struck a note, at the end of a token:
// a fresh accompaniment onset explains a bang in the microphone.
#pragma once

#include <cstdint>

// The accompaniment notes' onsets on the take's clock: in live following
// the times the playback recorded, for a recorded take those of its
// accompaniment alignment.
struct ACCOMP_ONSETS {
  const float* onset_secs = nullptr;  // per accompaniment note of the score
  int range_first = 0;                // first accompaniment note of the range
  int range_last = -1;                // last accompaniment note of the range
  bool live = false;
  int current = 0;  // live: the player's current note
};

// Seconds from the latest accompaniment onset with a note-on to the end of
// token t, at least 0.01; 100 when there is none.
float accomp_onset_age(int64_t t, const ACCOMP_ONSETS& onsets);
