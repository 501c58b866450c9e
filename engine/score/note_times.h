// The times a take or a performance gives the loaded piece's notes. The
// score keeps them; other libraries change them only through these.
#pragma once

#include <cstdint>

#include "engine/score/score_model.h"

// --- Solo onsets: the take's parse (frame, onset_frame, onset_secs, fixed) ---

// Solo note k placed at analysis frame `frame` (onset_frame, the same with
// its fraction) and `onset_secs` into the take.
void place_solo_note(int k, int32_t frame, float onset_frame, float onset_secs);
// Every solo note back to "not parsed" (frame 0), as before a parse is read.
void unplace_solo_notes();
// Solo note k held where the hand placed it (1), or left to the alignment (0).
void fix_solo_note(int k, int32_t fixed);
// No solo note held where the hand placed it.
void unfix_solo_notes();

// --- The live follower's detection of a solo note ---

struct SOLO_DETECTION {
  int32_t heard = 0;          // reported to prediction as heard
  float onset_tokens = 0;     // +inf when given up after the lookback
  float onset_secs = 0;
  int32_t lag = 0;            // tokens from the onset to its detection
  int32_t token = 0;          // the token whose step detected it
  float clock = 0;            // the performance clock then, seconds
  float std_secs = 0;         // 10.05 when given up
};

// Solo note n's online_onset_tokens, online_onset_secs, detect_*,
// onset_std_secs and heard; SOLO_DETECTION{} forgets them.
void record_solo_detection(int n, const SOLO_DETECTION& d);

// --- Orchestra times, in seconds ---

// Accompaniment note a found at `orchestra_secs` into the orchestra
// recording; `flag` is kept with the piece's parse, not interpreted.
void place_accomp_note(int a, float orchestra_secs, int32_t flag);

// The rest are on the output time line.

// Every accompaniment note's played time set to `unset`: 0 where a take's
// ".acc" is read over them, NaN ("not yet played") before a performance.
void forget_played_times(float unset);

// When accompaniment note a was heard. Called on the real-time thread; the
// release store of the performance's current note publishes it.
void record_played_time(int a, float secs);

// When prediction wants accompaniment note a to sound (+infinity while it
// has no finite time). Atomic: the thread that renders reads it while
// whichever thread processes prediction's queue writes it.
void set_target_time(int a, float secs);
float target_time_now(int a);
