/*
 * Builds the plot shown after a rehearsal from the shared score, take and rate_control state: the
 * soloist's aligned onsets and the orchestra's played times each become a tempo curve, the
 * ensemble report's coincident notes become asynchrony points, and the marked tempi and measure
 * starts set the axes. rehearsal_plot_of_take reloads a reopened take's orchestra times from its
 * ".acc" and sets the accompaniment range before handing over to rehearsal_plot_from_score. Both
 * start by clearing `*out`, so any early return leaves an empty plot with the default tempo axis.
 */
#include "app/rehearsal_plot.h"

#include <cmath>
#include <cstring>

#include "engine/audio/audio_format.h"
#include "engine/audio/rate_control.h"
#include "engine/measure/ensemble.h"
#include "engine/core/paths.h"
#include "engine/score/note_times.h"
#include "engine/score/score_model.h"
#include "engine/takes/accomp_files.h"
#include "engine/takes/take_state.h"

namespace {
constexpr double QUARTER = 0.25;  // whole notes
}

// `j` only moves forward, so the pass is linear. Example: onsets (0, 0s), (0.125, 0.25s), (0.25,
// 0.5s). At k=1, dpos 0.125 is under a quarter and is skipped. At k=2, j stays 0 because 0.25 -
// 0.125 is short of a quarter, giving 0.25 / 0.25 / 0.5 * 60 = 120 bpm.
std::vector<TEMPO_POINT> tempo_curve(const std::vector<std::pair<double, double>>& onsets) {
  std::vector<TEMPO_POINT> curve;
  size_t j = 0;
  for (size_t k = 1; k < onsets.size(); ++k) {
    // The latest earlier onset at least a quarter note back.
    while (j + 1 < k && onsets[k].first - onsets[j + 1].first >= QUARTER - 1e-9) ++j;
    const double dpos = onsets[k].first - onsets[j].first;
    const double dsecs = onsets[k].second - onsets[j].second;
    // Onsets too early to span a quarter from the first, and spans whose seconds do not increase,
    // are skipped, so no point divides by zero or comes out negative.
    if (dpos < QUARTER - 1e-9 || dsecs <= 0) continue;
    curve.push_back({onsets[k].first, dpos / QUARTER / dsecs * 60.0});
  }
  return curve;
}

void rehearsal_plot_of_take(double heard_after_secs, REHEARSAL_PLOT* out) {
  *out = REHEARSAL_PLOT{};
  // An unnamed take, or one without a ".acc" file, leaves the plot empty.
  if (!take.name[0] || !is_file(take_file("acc"))) return;
  forget_played_times(NAN);
  if (!read_accomp_times()) return;
  set_accomp_range(take.range.start, take.range.end);
  rehearsal_plot_from_score(heard_after_secs, out);
}

// A note counts as apart only when its asynchrony is strictly beyond the tolerance, on either
// side.
std::vector<ENSEMBLE_POINT> notes_apart(const REHEARSAL_PLOT& plot, double tolerance_ms) {
  std::vector<ENSEMBLE_POINT> apart;
  for (const ENSEMBLE_POINT& e : plot.ensemble)
    if (std::fabs(e.async_ms) > tolerance_ms) apart.push_back(e);
  return apart;
}

void rehearsal_plot_from_score(double heard_after_secs, REHEARSAL_PLOT* out) {
  *out = REHEARSAL_PLOT{};
  const PERFORMANCE_RANGE& range = take.range;
  // An empty range leaves the plot empty.
  if (range.lastnote < range.firstnote) return;
  out->from_pos = rat_to_float(range.start);
  out->to_pos = rat_to_float(range.end);

  // The take's sample 0 came one device block into the recording.
  const double solo_offset = VOCODER_HOP / double(DEVICE_RATE);
  std::vector<std::pair<double, double>> solo, orchestra;
  for (int k = range.firstnote; k <= range.lastnote && k < score.num_solo; ++k) {
    const SOLO_NOTE& note = score.solo[k];
    // Only solo notes with a nonzero sounding count and a positive frame give onsets.
    if (note.sounding.num == 0 || note.frame <= 0) continue;
    solo.push_back({note.time, note.onset_secs + solo_offset});
  }
  for (int a = 0; a < score.num_accomp; ++a) {
    const ACCOMP_NOTE& note = score.accomp[a];
    // Orchestra notes without a finite played time, or outside the range (allowing 1e-6), are left
    // out; the rest are moved onto the heard clock.
    if (!std::isfinite(note.played_time) || note.time < out->from_pos - 1e-6 ||
        note.time > out->to_pos + 1e-6)
      continue;
    orchestra.push_back({note.time, note.played_time + heard_after_secs});
  }
  // The ensemble as every report measures it, the take's alignment for
  // the soloist.
  const ENSEMBLE_REPORT report =
      ensemble_report(TRUE_ONSETS{}, ENSEMBLE_CLOCKS{heard_after_secs, 0}, range.firstnote, range.lastnote,
                      rate_control.first_accomp, rate_control.last_accomp);
  // `a` only moves forward, so coincident notes are matched to accompaniment notes by name in
  // score order. Once a name is not found, the remaining points are dropped. Each point's solo
  // note is the first in the range at the same position within 1e-6, else -1.
  int a = 0;
  for (const ENSEMBLE_NOTE& note : report.coincident) {
    while (a < score.num_accomp && std::strcmp(score.accomp[a].name, note.name) != 0) ++a;
    if (a == score.num_accomp) break;
    int solo = -1;
    for (int k = range.firstnote; k <= range.lastnote && k < score.num_solo && solo < 0; ++k)
      if (std::fabs(score.solo[k].time - score.accomp[a].time) < 1e-6) solo = k;
    out->ensemble.push_back({score.accomp[a].time, note.error_ms, solo});
  }
  double lo = 1e9, hi = 0;
  for (int t = 0; t < score.num_tempo; ++t) {
    const TEMPO_CHANGE& c = score.tempo[t];
    if (c.meastime <= 0) continue;
    // A meastime of 2 gives 60 / 0.5 = 120 quarters per minute.
    const double quarters_per_minute = 60.0 / (c.meastime * QUARTER);
    lo = std::min(lo, quarters_per_minute);
    hi = std::max(hi, quarters_per_minute);
  }
  // Example: marked tempi of 60 and 120 give floor(39.6 / 10) * 10 = 30 and ceil(180 / 10) * 10 =
  // 180. With no positive meastime, the 40 to 160 default stays.
  if (hi > 0) {
    // A player may take it half as fast again or two thirds as slow.
    out->tempo_lo = std::floor(lo * 0.66 / 10) * 10;
    out->tempo_hi = std::ceil(hi * 1.5 / 10) * 10;
  }
  out->solo_tempo = tempo_curve(solo);
  out->orchestra_tempo = tempo_curve(orchestra);
  int last = -1;
  for (int m = 1; m <= score.num_measures; ++m) {
    const double start = rat_to_float(score.measure[m].start);
    if (start < out->from_pos - 1e-6 || start > out->to_pos + 1e-6) continue;
    // Consecutive measure entries with the same number are listed once, at the first one's start.
    if (score.measure[m].number == last) continue;
    last = score.measure[m].number;
    out->measures.push_back({start, score.measure[m].number});
  }
}
