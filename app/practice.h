// Practice aids a rehearsal starts with: a count-in before the soloist's
// entry, a practice tempo, and a passage looped until stopped (or for a
// number of passes), each pass its own take.
#pragma once

#include <cstdint>

#include "engine/performance/live_performance.h"
#include "engine/score/rat.h"

constexpr int MIN_PRACTICE_PERCENT = 50;
constexpr int MIN_COUNT_IN_BPM = 30;
constexpr int MAX_COUNT_IN_BPM = 240;

struct PRACTICE {
  bool count_in = false;
  int count_in_bpm = 0;     // 0: the written tempo at the entry, at the practice tempo
  int tempo_percent = 100;  // of the written tempo: MIN_PRACTICE_PERCENT to 100
  bool loop = false;        // the range is rehearsed again until stopped
  int passes = 0;           // with `loop`, the most passes; 0 for no limit
};
// The window's, held for this run.
extern PRACTICE practice;

// The clicks before the soloist's entry at `entry`: a whole bar of its
// meter, then the beats of the entry's bar before it (a pickup on beat 4
// of 4/4 hears 1 2 3 4 1 2 3), each bar's first beat accented.
struct COUNT_IN_PLAN {
  int beats = 0;  // 0: no count-in
  double beat_secs = 0;
  uint32_t accents = 0;  // bit k: click k is a bar's first beat
};
COUNT_IN_PLAN count_in_plan(RAT entry, const PRACTICE& p);

// The count-in of a rehearsal of the current range, none when it is off or
// the orchestra plays first (its own opening sets the tempo then).
COUNT_IN_PLAN range_count_in(const PRACTICE& p);
// How long it lasts, in 48 kHz samples: a recording played in as the
// microphone starts that much later.
int64_t count_in_length(const COUNT_IN_PLAN& plan);

// Whether a looped range goes on after pass `pass` (from 1) ended as
// `ended`: only after a pass that ran to its end, was kept and aligned, and
// while the passes asked for are not all done. The user's stop, a device
// that failed and a take that did not align end the loop.
bool loop_goes_on(const PRACTICE& p, int pass, const PERFORMANCE_END& ended);

// Readies the engine's count-in and the orchestra's starting rate for the
// next rehearsal of the current range.
void apply_practice(const PRACTICE& p, PERFORMANCE_REQUEST* request);
