/*
 * Prints a rehearsal's ensemble report as text. It prints the follower's summary first, then one
 * line per coincident note and one per ideal note, and collects their errors along the way.
 * Absolute errors of coincident notes feed the closing "rehearse:" line. Signed errors and
 * decision times of notes after a hold feed the "after holds:" line. Wobbles of ideal notes feed
 * the "ideal:" line.
 */
#include "tools/cli/ensemble_report.h"

#include <cmath>
#include <vector>

#include "engine/measure/statistics.h"

void print_ensemble_report(FILE* out, const ENSEMBLE_REPORT& r) {
  std::fprintf(out, "follower: heard %d of %d solo notes", r.heard, r.solo_notes);
  // The onset median and p95 print only when at least one onset error was measured.
  if (!r.onset_errors_ms.empty())
    std::fprintf(out, "; onset error median %.1f ms, p95 %.1f ms; decided %.0f ms after the onset (median)",
                 percentile(r.onset_errors_ms, 0.5), percentile(r.onset_errors_ms, 0.95),
                 percentile(r.delays_ms, 0.5));
  std::fprintf(out, "\n");

  std::vector<double> errors, after_hold, decided;
  for (const ENSEMBLE_NOTE& note : r.coincident) {
    std::fprintf(out, "  %-24s orchestra %8.3f s  soloist %8.3f s  %+7.1f ms\n", note.name,
                 note.orchestra_secs, note.soloist_secs, note.error_ms);
    // Absolute values: the "rehearse:" statistics measure how far off a note was, whatever the
    // direction.
    errors.push_back(std::fabs(note.error_ms));
    if (note.after_hold) {
      after_hold.push_back(note.error_ms);
      // after_hold and decided grow together, so index i of each refers to the same note.
      decided.push_back(note.decided_ms);
    }
  }
  std::vector<double> wobble;
  for (const IDEAL_NOTE& note : r.ideal) {
    std::fprintf(out, "  %-24s ideal %8.3f s  %+7.1f ms  wobble %6.1f ms\n", note.name, note.ideal_secs,
                 note.error_ms, note.wobble_ms);
    wobble.push_back(note.wobble_ms);
  }
  std::fprintf(out, "orchestra: %d of %d accompaniment notes played\n", r.played, r.accomp_notes);
  if (!r.ideal.empty())
    std::fprintf(out, "ideal: shared=%zu signed_median_ms=%+.1f wobble_median_ms=%.1f wobble_p95_ms=%.1f\n",
                 r.ideal.size(), r.ideal_signed_median_ms, percentile(wobble, 0.5), percentile(wobble, 0.95));
  if (!after_hold.empty()) {
    // Signed: early after a hold is the fault a musician hears.
    // And when the follower decided the soloist's note there: what an
    // orchestra that waited to hear it would have been late by.
    std::fprintf(out, "after holds: n=%zu signed_median_ms=%+.1f decided_ms=", after_hold.size(),
                 percentile(after_hold, 0.5));
    for (size_t i = 0; i < decided.size(); ++i) {
      if (i) std::fprintf(out, ",");
      // A NaN decision time prints as the word "missed" instead of a number.
      if (std::isnan(decided[i]))
        std::fprintf(out, "missed");
      else
        std::fprintf(out, "%+.0f", decided[i]);
    }
    std::fprintf(out, " errors_ms=");
    for (size_t i = 0; i < after_hold.size(); ++i) std::fprintf(out, "%s%+.1f", i ? "," : "", after_hold[i]);
    std::fprintf(out, "\n");
  }
  // With no coincident notes the "rehearse:" line still prints, with nan fields, so both paths end
  // with that line.
  if (errors.empty()) {
    std::fprintf(out, "rehearse: coincident=0 median_ms=nan p95_ms=nan within50=nan\n");
    return;
  }
  // within50 is share_within over every coincident absolute error, with a bound of 50 ms.
  std::fprintf(out, "rehearse: coincident=%zu median_ms=%.1f p95_ms=%.1f within50=%.1f\n", errors.size(),
               percentile(errors, 0.5), percentile(errors, 0.95), share_within(errors, errors.size(), 50));
}
