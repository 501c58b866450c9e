// A rehearsal from the window: the range of the take, the timing model over
// it, the orchestra through the vocoder, on the device given. The waiting
// (the start delay, the end) is the caller's, so that its window keeps
// drawing.
#pragma once

#include <string>

#include "engine/performance/live_performance.h"

// Starts a live performance over `take.range` on `device`. False after
// "Couldn't access audio device." or "live is locked".
bool start_rehearsal(const AUDIO_DEVICE* device);

// Whether the performance's threads have stopped on their own or been
// asked to: finish_rehearsal() will not wait long.
bool rehearsal_ending();

// Waits for the threads, then keeps and aligns the take (an interrupted one
// only when `keep_partial`); `between` runs while the alignment does.
PERFORMANCE_END finish_rehearsal(bool keep_partial, void (*between)());

// The orchestra waits for the soloist: at a cue, or before the first note
// of a range the soloist opens.
bool waiting_for_cue();

// The printed number of the measure the follower awaits the soloist in; 0
// before a rehearsal runs.
int rehearsal_measure();

// The soloist's level over the last frame recorded as the meter shows it,
// 0 (silence) to 1 (full scale).
float input_level();

// The device a rehearsal from the window uses: the window's sound card;
// or, when $TEMBROOK_SOLOIST names a recording, the file device playing it
// in as the microphone ($TEMBROOK_SOLOIST_PACED=0 runs it as fast as the
// machine goes). Null, with `error`, when there is none.
const AUDIO_DEVICE* rehearsal_device(std::string* error);
void release_rehearsal_device();
