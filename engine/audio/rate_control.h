// Playback rate control: steers the vocoder so that each accompaniment note
// sounds at the time prediction wants it. Places the orchestra at the start
// of a performance, fades it in and out, holds it before a note that waits
// for the soloist, notices each note as it is played and reports it back.
//
// Real-time entry point (playback_tick): no allocation, no locks, no disk;
// its lines go through the log ring, which a thread that may block drains.
// set_rate may run on either side: the thread that renders hops marks
// itself (log_set_realtime_thread) so that its lines take the ring too.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/score/rat.h"

enum PERFORMANCE_MODE { LIVE_MODE, SYNTH_MODE, PHASE_VOCODER_MODE, ORACLE_MODE };

struct RATE_CONTROL {
  PERFORMANCE_MODE mode = LIVE_MODE;

  // Performance indices, shared with the follower and prediction.
  std::atomic<int32_t> cur_accomp{0};  // next accompaniment note not yet sounded
  int32_t last_accomp = -1;            // last accompaniment note of the range
  int32_t first_accomp = 0;            // first at or after the range's start
  std::atomic<int32_t> cur_note{0};    // solo note the follower expects next
  int32_t first_solo_note = 0;
  RAT start_pos;                       // the range's start

  bool orchestra_first = false;        // decided by start_playback
  std::atomic<float> progress{0};      // of an oracle rendering, 0..1

  // The call into prediction, given by it (tests record it).
  void (*observe_accomp)(int accomp_index, float played_time) = nullptr;
};

extern RATE_CONTROL rate_control;

void rate_control_reset();

// The range's first and last accompaniment notes from its start and end
// positions (inclusive); cur_accomp = the first. No note at or after the
// start stops the program ("couldn't find starting pos").
void set_accomp_range(RAT start_pos, RAT end_pos);

// The soloist's first sounding note of the range comes more than 1 s after
// the first accompaniment note (or never).
bool orchestra_plays_first();

// Where the orchestra recording stands at the range's start when the soloist
// begins, in seconds.
float starting_position();

// Before a performance: gain 0, cleared output and 8 kHz copy; the orchestra
// either starts 0.1 s before its first note at rate 1 or waits at the start,
// rate 0.
void start_playback();

// The output gain for the next hop: unchanged until the soloist has begun (when
// the soloist leads), a fade-out after the range's last note, else a fade-in.
void apply_gain_rule();

// Once per hop: gain, hold, render, detection.
void playback_tick();

// After prediction has written a new finite target time for cur_accomp.
void set_rate();
