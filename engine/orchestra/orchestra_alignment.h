// The orchestra recording aligned to the accompaniment's notes, offline.
//
// Features of the recording (pitch-class energy and pitch-class onsets)
// are matched against the same features computed from the notes (no
// synthesis) by dynamic time warping, coarse to fine so that memory grows
// with the length of the piece, not its square; each onset is then placed
// on the attack of its own new pitches near where the warp put it.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// One accompaniment note, in seconds of the score at its written tempo.
struct ORCHESTRA_NOTE {
  double onset_secs = 0;
  double end_secs = 0;
  int pitch = 60;  // MIDI
};

// An onset whose time in the recording is known already (a table's line,
// a hand correction): the alignment keeps it where it is.
struct FIXED_ONSET {
  double score_secs = 0;
  double audio_secs = 0;
};

struct ALIGNED_ONSET {
  double score_secs = 0;  // the onset in the score (notes within 5 ms are one onset)
  double audio_secs = 0;  // where it sounds in the recording
  bool fixed = false;     // given, not aligned
  bool aligned = false;   // false: neither fixed nor found, placed between its neighbours
  float sureness = 0;     // 0 to 1: how clearly an attack of its pitches was found there
};

enum class ALIGNMENT_PROBLEM {
  none,
  silent,     // the recording holds no sound
  too_short,  // far shorter than the notes at any plausible tempo
  no_match,   // the notes fit the recording no better than in another key
};

struct ORCHESTRA_ALIGNMENT {
  ALIGNMENT_PROBLEM problem = ALIGNMENT_PROBLEM::none;
  std::vector<ALIGNED_ONSET> onsets;  // by score time
  double recording_secs = 0;
  double sounding_secs = 0;  // from the recording's first sound to its last
  double score_secs = 0;     // the notes' length at their written tempo
  // The warp's mean cost over that of the best warp to the notes in
  // another key: near or above 1 for a recording of other music, well
  // below for this one.
  double match_cost = 0;
  float sureness = 0;  // the median of the onsets'
};

// How far the work has come, 0 to 1.
using ALIGNMENT_PROGRESS = std::function<void(double)>;

// `audio` is mono at `rate` Hz (48000 expected). Notes need not be sorted.
// A recording with a problem comes back with `problem` set and no onsets.
ORCHESTRA_ALIGNMENT align_orchestra(const std::vector<ORCHESTRA_NOTE>& notes,
                                    const float* audio, size_t num_samples, int rate,
                                    const std::vector<FIXED_ONSET>& fixed = {},
                                    const ALIGNMENT_PROGRESS& progress = {});

// The match cost above which a recording is not taken as the piece's.
constexpr double NO_MATCH_COST = 0.92;
