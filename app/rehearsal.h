// A rehearsal from the window: the range of the take, the timing model over
// it, the orchestra through the vocoder, on the device given. The waiting
// (the start delay, the end) is the caller's, so that its window keeps
// drawing.
#pragma once

#include <functional>
#include <string>

#include "app/piece_load.h"
#include "engine/measure/ensemble.h"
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

// A whole rehearsal without a sound card, as the command line runs it: a
// recording of the soloist played in as the microphone through the file
// device, the orchestra following, the take written and aligned.
struct RECORDING_REHEARSAL {
  PIECE_LOAD piece;     // loaded with every stage
  std::string soloist;  // a 48 kHz file, or the name of one of the player's takes
  std::string truth;    // its true onsets; "" for the take's own ".truth" when it has one
  std::string from, to; // a range of positions, both or neither; else the whole piece
  std::string output;   // a WAV of what was heard; "" for none
  bool paced = false;   // like a sound card, else as fast as the machine goes
  int buffer_samples = 1024;
  int offset_samples = 2048;  // input minus output, as the device simulates it
  long stop_after_secs = 0;   // the user's stop once the device has played this long; 0 never
};

struct RECORDING_REHEARSAL_REPORT {
  std::string soloist;  // the recording played in
  RAT start{0, 1}, end{0, 1};
  PERFORMANCE_END ended;
  std::string take;  // the take written
  double largest_callback_ms = 0, largest_frame_ms = 0;
  long late_buffers = 0, io_overruns = 0;
  ENSEMBLE_REPORT ensemble;
};

// False with `failure` when the piece, the recording or the device cannot
// be had; a truth file that cannot be read stops. `started` is called once
// the performance runs.
bool rehearse_recording(const RECORDING_REHEARSAL& request, RECORDING_REHEARSAL_REPORT* report,
                        std::string* failure,
                        const std::function<void(const RECORDING_REHEARSAL_REPORT&)>& started = {});

// The soloist's cue is awaited: the orchestra waits for it.
bool waiting_for_cue();

// The printed number of the measure the follower awaits the soloist in; 0
// before a rehearsal runs.
int rehearsal_measure();

// The soloist's level over the last frame recorded, 0 (-60 dB or less)
// to 1 (full scale).
float input_level();

// The device a rehearsal from the window uses. Until a sound card is
// chosen, the file device: $TEMBROOK_SOLOIST names the recording played
// in as the microphone ($TEMBROOK_SOLOIST_PACED=0 runs it as fast as the
// machine goes). Null, with `error`, when there is none.
const AUDIO_DEVICE* rehearsal_device(std::string* error);
void release_rehearsal_device();
