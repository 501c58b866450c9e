// What the window plots under the spectrogram after a rehearsal: for each
// orchestra note that sounds with a solo note, how far the orchestra was
// from the soloist, and the two tempi over the score.
#pragma once

#include <vector>

struct ENSEMBLE_POINT {
  double pos;       // whole notes from the piece's start
  double async_ms;  // orchestra heard minus soloist played; > 0: the orchestra lagged
  int solo_note = -1;  // the solo note it sounds with
};

struct TEMPO_POINT {
  double pos;
  double bpm;  // quarter notes per minute
};

struct REHEARSAL_PLOT {
  double from_pos = 0, to_pos = 0;  // the range
  std::vector<ENSEMBLE_POINT> ensemble;
  std::vector<TEMPO_POINT> solo_tempo;
  std::vector<TEMPO_POINT> orchestra_tempo;
  std::vector<std::pair<double, int>> measures;  // where each measure of the range starts
  // The tempo axis: the piece's marked tempi with room either side, in
  // quarter notes per minute.
  double tempo_lo = 40, tempo_hi = 160;
};

// From the score after a live take and its alignment: the soloist's
// aligned onsets (the take's clock) and the orchestra's played times (the
// output clock, heard `heard_after_secs` later). Empty without played notes.
void rehearsal_plot_from_score(double heard_after_secs, REHEARSAL_PLOT* out);

// The same from the current take's files, for a take opened again: its
// alignment (already in the score) and the orchestra's played times (its
// ".acc"). Empty for a take without them (an imported one).
void rehearsal_plot_of_take(double heard_after_secs, REHEARSAL_PLOT* out);

// The notes the orchestra was further than `tolerance_ms` from the soloist
// at, in score order: where each was and by how much.
std::vector<ENSEMBLE_POINT> notes_apart(const REHEARSAL_PLOT& plot, double tolerance_ms);

// Tempo over time from (position, seconds) pairs in order: each point
// spans at least a quarter note back, so that short notes do not make it
// jump; quarter notes per minute.
std::vector<TEMPO_POINT> tempo_curve(const std::vector<std::pair<double, double>>& onsets);
