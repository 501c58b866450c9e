// Starting and ending a performance: the live rehearsal and the synthetic
// one (an earlier take of the soloist played back as if live).
//
// A start takes the live lock, sets the performance up, prepares the device
// and the playback, and starts the recording and playback threads; it
// returns at once. finish_performance() waits for the recording thread to
// end the performance and runs the finishing steps.
#pragma once

#include "engine/performance/audio_device.h"
#include "engine/performance/performance_threads.h"
#include "engine/score/rat.h"

struct PERFORMANCE_REQUEST {
  RAT start_pos{0, 1};  // the range, as the take records it
  RAT end_pos{0, 1};
  const AUDIO_DEVICE* device = nullptr;
  bool follow = true;  // false: no solo part to listen for
  // The decoder and io threads ask for real-time scheduling; a file device
  // run as fast as the machine goes has no time to keep and asks not.
  bool realtime = true;
  // The orchestra's rate when it plays first: a practice tempo below 1.
  float start_rate = 1;
  // On the orchestra as it is heard (the ".48o" keeps it as recorded).
  float output_gain = 1;
};

// False (the lock left as it was) after "live is locked" when a performance
// runs, or after "Couldn't access audio device." when the device cannot be
// prepared. A new take name is chosen first. The start delay is the
// caller's to wait, so that a window can wait without freezing.
bool begin_live_performance(const PERFORMANCE_REQUEST& request);

// The current take's ".48k" (else its 8 kHz recording) is the soloist. False
// after "problem in begin_live" when it cannot be prepared.
bool begin_synthetic_performance(const PERFORMANCE_REQUEST& request);

// What the end of a performance came to.
struct PERFORMANCE_END {
  int interrupted = 0;         // INTERRUPTION
  const char* status = "";     // shown with code 2
  bool kept = false;           // the take's files were written
  bool recovered = false;      // kept only as far as the disk took it (see take_recovery.h)
  bool aligned = false;        // the offline alignment succeeded
  int frames = 0;              // the take's length in analysis frames
};

// Waits for the end; then, for a live take, writes the take's files behind
// the background worker (an interrupted take only when `keep_partial`, the
// answer to "Save Partial Rehearsal?"). `between` is the waiting thread's
// own work (window messages), run while it waits; may be null. Releases the
// lock.
PERFORMANCE_END finish_performance(bool keep_partial, void (*between)());
