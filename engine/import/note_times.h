// Where the accompaniment's onsets sound in an orchestra recording.
//
// The note times file has one line per accompaniment onset,
// "score_seconds<TAB>audio_seconds": the onset's time in the MIDI file at
// its own tempo, and where it sounds in the recording. A first line that
// is not two numbers is a header. Several lines for one onset (one per
// voice) are merged into their median: each voice's own attack is a noisy
// reading of the one time the ensemble played.
#pragma once

#include <string>
#include <vector>

struct NOTE_TIME {
  double score_secs = 0;
  double audio_secs = 0;
  int line = 0;  // in the file (the first of an onset's lines)
};

// Sorted by score time, one per onset. A malformed line, audio times that
// go backwards against the score's, or a file that cannot be read stops,
// naming the file and line.
std::vector<NOTE_TIME> read_note_times(const std::string& path);

struct PLACED_ONSET {
  double audio_secs = 0;
  bool from_file = false;  // false: interpolated between its neighbours
};

// The audio time of the onset at `score_secs`: the file's line within
// 5 ms when there is one, else the straight line through the nearest
// lines on either side (beyond the ends, through the two nearest).
PLACED_ONSET place_onset(const std::vector<NOTE_TIME>& times, double score_secs);
