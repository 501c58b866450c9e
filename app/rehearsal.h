// A rehearsal from the window: the range of the take, the timing model over
// it, the orchestra through the vocoder, on the device given. The waiting
// (the start delay, the end) is the caller's, so that its window keeps
// drawing.
#pragma once

#include <string>

#include "app/piece_load.h"
#include "app/practice.h"
#include "engine/audio/piece_audio.h"
#include "engine/core/settings.h"
#include "engine/measure/ensemble.h"
#include "engine/measure/true_onsets.h"
#include "engine/performance/live_performance.h"

// The orchestra heard during a rehearsal is levelled by the export's rule
// to this peak, a little lower than an export's: the vocoder's stretched
// sound can peak above the recording it comes from.
constexpr double LIVE_PEAK_DBFS = -3.0;
// The gain on the piece's recording (its loudest sample over the whole
// recording, so that every range sounds alike) through `mix` at unit
// volume (the Mix panel's volume then turns it down or up); 1 for a
// recording held only as its spectra.
float live_output_gain(const ORCHESTRA_AUDIO& orchestra, const MIX_MODE& mix);

// Starts a live performance over `take.range` on `device`, with the
// practice aids of `aids`; its threads ask for real-time scheduling when
// `realtime`. False after "Couldn't access audio device." or "live is
// locked".
bool start_rehearsal(const AUDIO_DEVICE* device, bool realtime = true, const PRACTICE& aids = PRACTICE{});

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
  std::string truth_column;  // the column of `truth` when it is a table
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

// Whether the prepared onsets are true ones (a ".truth" or a file named
// for them), not the soloist take's alignment.
bool has_true_onsets(const PREPARED_REHEARSAL& prepared);

// The soloist's true onsets written as the new take's ".truth", on its
// clock: the recording was started `soloist_from_secs` in, and the take's
// sample 0 is one block after the device's. Notes outside the take's
// `take_secs` are left out. Returns how many were written; -1 when the file
// could not be.
int carry_true_onsets(const PREPARED_REHEARSAL& prepared, double soloist_from_secs, double take_secs);

// What the last rehearsal's devices and threads came to.
struct REHEARSAL_FIGURES {
  std::string take;
  double largest_callback_ms = 0, largest_frame_ms = 0;
  // The callback's own CPU time: the most any block took, and the slowest
  // block's (far below its length when the machine, not the callback, held it).
  double largest_callback_cpu_ms = 0, slowest_callback_cpu_ms = 0;
  int slowest_callback_minor_faults = 0, slowest_callback_major_faults = 0, slowest_callback_preemptions = 0;
  // The slowest block's time in the hop's parts (HOP_PART's order): steering,
  // rendering, prediction.
  double slowest_callback_part_ms[3] = {0, 0, 0};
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

// The soloist's level over the last frame recorded as the meter shows it,
// 0 (silence) to 1 (full scale).
float input_level();

// What a player a few metres away reads during a rehearsal.
struct REHEARSAL_DISPLAY {
  bool running = false;  // a performance runs
  int bar = 0;           // of the note awaited; 0 for the pickup
  int pass = 1;
  int beat = 1;
  std::string next_note;  // its pitches ("A4", "C#5 E5"), or "rest"
  bool cue = false;       // the orchestra waits for the soloist
  float level = 0;        // input_level()
  std::string played;     // the last notes passed, oldest first ("E5 D5 C5")
};
REHEARSAL_DISPLAY rehearsal_display();

// The device a rehearsal from the window uses: the window's sound card;
// or, when $TEMBROOK_SOLOIST names a recording, the file device playing it
// in as the microphone ($TEMBROOK_SOLOIST_PACED=0 runs it as fast as the
// machine goes). Null, with `error`, when there is none.
const AUDIO_DEVICE* rehearsal_device(std::string* error);
// Why the device could not start: the file device's reason (its soloist's
// recording unreadable, say), else "Couldn't access audio device.".
std::string rehearsal_device_failure();
void release_rehearsal_device();
