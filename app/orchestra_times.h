// Not real-time: reads the loaded piece's orchestra, writes its parse, trains.
//
// The orchestra's note times corrected by hand: the loaded piece's orchestra
// recording as a spectrogram with a marker at every accompaniment onset,
// moved with the keys and buttons a take's solo notes are moved with. Saving
// writes the orchestra's parse, the onsets placed by hand flagged so that
// aligning the recording again keeps them, and the accompaniment-only
// timing model learns from the new times.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "app/take_session.h"
#include "app/window_rules.h"
#include "engine/score/score_model.h"

struct ORCHESTRA_TIMES {
  // One per accompaniment note of the loaded piece: its position, its
  // onset in analysis frames of the recording, fixed when placed by hand;
  // a note that only ends notes sounds nothing (a rest to the view).
  std::vector<SOLO_NOTE> notes;
  std::vector<int32_t> opened_frames;  // the frames as opened: an untouched note keeps its exact time
  SPECTROGRAM spectrogram;
};

// The loaded piece's orchestra times and the spectrogram of its recording.
// False, with the reason in `failure`, when the piece has none.
bool open_orchestra_times(ORCHESTRA_TIMES* out, std::string* failure);

// Binds `v` to the onsets: the whole piece as the range, before its first
// onset, the settings a take's view starts with.
void orchestra_view_reset(TAKE_VIEW* v, ORCHESTRA_TIMES* times);

// Playing the recording from `frame` with a click at every marked onset,
// through the window's playback (take_playback.h's device and render).
void orchestra_playback_open(const TAKE_VIEW& v, int frame);

// What Save made; `failure` empty when the parse was written and the model
// learnt.
struct ORCHESTRA_TIMES_SAVED {
  std::string failure;
  int onsets_by_hand = 0;
  int onsets_moved = 0;
  std::string timing_model;
};

// Writes the moved onsets and the hand's flags into the loaded piece's
// orchestra times, then its parse, then learns the accompaniment-only
// model from them. It rewrites the loaded piece's state: the window draws
// none of it meanwhile and loads the piece again afterwards.
ORCHESTRA_TIMES_SAVED save_orchestra_times(const ORCHESTRA_TIMES& times, std::atomic<float>* progress = nullptr);
