// Playback rate control: steers the vocoder so that each accompaniment note
// sounds at the time prediction wants it. Places the orchestra at the start
// of a performance, fades it in and out, holds it before a note that waits
// for the soloist, notices each note as it is played, and turns each new
// target time into a rate.
//
// Real-time entry points (playback_tick, set_rate, set_rate_to_one): no
// allocation, no locks, no disk; their lines go through the log ring when
// the calling thread is marked real-time (log_set_realtime_thread). All of
// them run on the thread that renders hops, the one writer of the vocoder's
// rate and orchestra time; what the other threads of a performance know
// reaches them as a PLAY_POSITION.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/score/rat.h"

enum PERFORMANCE_MODE { LIVE_MODE, SYNTH_MODE, PHASE_VOCODER_MODE, ORACLE_MODE };

// Where a performance stands, as rate control reads it.
struct PLAY_POSITION {
  int32_t cur_accomp = 0;  // the next accompaniment note not yet sounded
  int32_t cur_note = 0;    // the solo note the follower expects next
};

// What one tick did: the hop it rendered, and the accompaniment note it
// heard the orchestra play (at most one per hop).
struct TICK {
  const int16_t* hop = nullptr;  // VOCODER_HOP samples, valid until the next hop
  int32_t played_accomp = -1;    // -1: none in this hop
  float played_time = 0;         // output time line, seconds
};

// Set before the orchestra starts and only read while it plays.
struct RATE_CONTROL {
  PERFORMANCE_MODE mode = LIVE_MODE;
  int32_t last_accomp = -1;            // last accompaniment note of the range
  int32_t first_accomp = 0;            // first at or after the range's start
  int32_t first_solo_note = 0;
  RAT start_pos;                       // the range's start
  bool orchestra_first = false;        // decided by start_playback
  // The orchestra's rate when it plays first: below 1 a practice tempo,
  // from which it follows the soloist.
  float start_rate = 1;
  // The range starts on the onset of its first accompaniment note: that
  // chord sounds whole, with no fade-in (whatever comes before it fades in).
  bool first_chord_whole = false;      // decided by set_accomp_range
  std::atomic<float> progress{0};      // of an oracle rendering, 0..1, read by the waiting thread
  // The note the orchestra last held for, waiting for the soloist (-1:
  // none); written and read only by the thread that renders.
  int32_t held_for = -1;
  // Where the orchestra last landed after a jump (or started): it played
  // nothing of the recording before it, so no note it jumped past sounded
  // earlier than the landing. Written and read by the thread that renders.
  float landed_at = 0;
  // The soloist leads and the orchestra has not moved yet: its first note
  // comes in with the soloist's. Written and read by the thread that renders.
  bool awaiting_entry = false;
};

extern RATE_CONTROL rate_control;

void rate_control_reset();

// The range's first and last accompaniment notes from its start and end
// positions (inclusive). No note at or after the start stops the program
// ("couldn't find starting pos").
void set_accomp_range(RAT start_pos, RAT end_pos);

// The soloist's first sounding note of the range comes more than 1 s after
// the first accompaniment note (or never).
bool orchestra_plays_first();
// The same for a range starting at `start_pos` whose soloist begins with
// `first_solo_note`, before the range is set.
bool orchestra_leads(RAT start_pos, int32_t first_solo_note);

// Where the orchestra recording stands at the range's start when the soloist
// begins, in seconds.
float starting_position();

// Before a performance of `mode` whose soloist begins with `first_solo_note`
// (after set_accomp_range): gain 0, cleared output and 8 kHz copy; the
// orchestra either starts 0.1 s before the range's first note at rate 1 or
// waits at the start, rate 0.
void start_playback(PERFORMANCE_MODE mode, int32_t first_solo_note);

// The output gain for the next hop: unchanged until the soloist has begun (when
// the soloist leads), a fade-out after the range's last note, else a fade-in,
// except that a range starting on its first chord's onset has that chord at
// full level: at once where the orchestra waited on the onset for the
// soloist (once prediction sets it going), else from the chord on.
void apply_gain_rule(const PLAY_POSITION& at);

// Once per hop: gain, hold, render, detection. The caller routes the hop,
// moves cur_accomp past a played note and reports it to prediction.
TICK playback_tick(const PLAY_POSITION& at);

// A new finite target time for cur_accomp (orchestra time is seconds into
// the recording, the target on the output time line): the rate that brings
// the orchestra there, a jump when the note is already due (or its attack at
// once when the orchestra held for it), or nothing while the note waits for
// the soloist.
void set_rate(const PLAY_POSITION& at, float target_secs);

// No finite prediction: the orchestra plays on as recorded.
void set_rate_to_one();
