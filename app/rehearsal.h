// A rehearsal from the window: the range of the take, the timing model over
// it, the orchestra through the vocoder, on the device given. The waiting
// (the start delay, the end) is the caller's, so that its window keeps
// drawing.
#pragma once

#include <string>

#include "app/piece_load.h"
#include "engine/measure/ensemble.h"
#include "engine/measure/true_onsets.h"
#include "engine/performance/live_performance.h"

// Starts a live performance over `take.range` on `device`; its threads ask
// for real-time scheduling when `realtime`. False after "Couldn't access
// audio device." or "live is locked".
bool start_rehearsal(const AUDIO_DEVICE* device, bool realtime = true);

// Whether the performance's threads have stopped on their own or been
// asked to: finish_rehearsal() will not wait long.
bool rehearsal_ending();

// Waits for the threads, then keeps and aligns the take (an interrupted one
// only when `keep_partial`); `between` runs while the alignment does.
PERFORMANCE_END finish_rehearsal(bool keep_partial, void (*between)());

// A rehearsal as the command line runs it, on the device it chooses: the
// piece loaded with every stage, the soloist's recording found (one played
// in as the microphone, or one known to be played into it), its true
// onsets and the range.
struct REHEARSAL_SETUP {
  PIECE_LOAD piece;
  std::string soloist;   // a 48 kHz file or one of the player's takes; "" for none
  std::string truth;     // its true onsets; "" for the take's own ".truth", else its alignment's (".atm")
  std::string ideal;     // its ideal accompaniment; "" for the take's own ".ideal", if any
  std::string from, to;  // a range of positions, both or neither; else the whole piece
};

struct PREPARED_REHEARSAL {
  std::string soloist;  // the recording's file; "" for none
  TRUE_ONSETS truth;
  std::string truth_file;  // where they came from; "" for none
  TRUE_ONSETS ideal;       // by accompaniment note; empty for none
  RAT start{0, 1}, end{0, 1};
  // Where in the soloist's recording a file device starts: a second before
  // the range's first note with a true onset (never more than half the
  // note before it), as a player would come in. A take that cannot be
  // placed so is refused for a range after the piece's start.
  int64_t soloist_start_samples = 0;
};

// Loads and finds all that; the range becomes the take's, ready for
// start_rehearsal(). False with `failure` when the piece or the recording
// cannot be had; a truth file that cannot be read stops.
bool prepare_rehearsal(const REHEARSAL_SETUP& setup, PREPARED_REHEARSAL* prepared, std::string* failure);

// What the last rehearsal's devices and threads came to.
struct REHEARSAL_FIGURES {
  std::string take;
  double largest_callback_ms = 0, largest_frame_ms = 0;
  long io_overruns = 0;
  // From each solo onset entered into prediction to rate control acting on
  // the target it led to; none when no onset steered.
  int onsets_to_rate = 0;
  double onset_to_rate_median_ms = 0, onset_to_rate_p99_ms = 0;
  int notes_heard = 0;  // solo notes the follower heard
};
REHEARSAL_FIGURES rehearsal_figures();

// The ensemble report of the rehearsal just finished, on `clocks`.
ENSEMBLE_REPORT rehearsal_ensemble(const TRUE_ONSETS& truth, const ENSEMBLE_CLOCKS& clocks,
                                   const TRUE_ONSETS& ideal = {});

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
