#include "tools/cli/ensemble_report.h"

#include <cmath>
#include <vector>

#include "engine/measure/statistics.h"

void print_ensemble_report(FILE* out, const ENSEMBLE_REPORT& r) {
  std::fprintf(out, "follower: heard %d of %d solo notes", r.heard, r.solo_notes);
  if (!r.onset_errors_ms.empty())
    std::fprintf(out, "; onset error median %.1f ms, p95 %.1f ms; decided %.0f ms after the onset (median)",
                 percentile(r.onset_errors_ms, 0.5), percentile(r.onset_errors_ms, 0.95),
                 percentile(r.delays_ms, 0.5));
  std::fprintf(out, "\n");

  std::vector<double> errors;
  for (const ENSEMBLE_NOTE& note : r.coincident) {
    std::fprintf(out, "  %-24s orchestra %8.3f s  soloist %8.3f s  %+7.1f ms\n", note.name,
                 note.orchestra_secs, note.soloist_secs, note.error_ms);
    errors.push_back(std::fabs(note.error_ms));
  }
  std::fprintf(out, "orchestra: %d of %d accompaniment notes played\n", r.played, r.accomp_notes);
  if (errors.empty()) {
    std::fprintf(out, "rehearse: coincident=0 median_ms=nan p95_ms=nan within50=nan\n");
    return;
  }
  std::fprintf(out, "rehearse: coincident=%zu median_ms=%.1f p95_ms=%.1f within50=%.1f\n", errors.size(),
               percentile(errors, 0.5), percentile(errors, 0.95), share_within(errors, errors.size(), 50));
}
