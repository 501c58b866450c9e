// tembrook-cli align-orchestra: an installed piece's orchestra recording
// aligned to its accompaniment again, the onsets placed by hand kept.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/orchestra_realign.h"
#include "tools/cli/args.h"
#include "tools/cli/commands.h"
#include "tools/cli/piece_arg.h"
#include "tools/cli/progress.h"

// Takes exactly one PIECE word and no options. It exits 1 when the piece can't be resolved or the
// realignment reports a failure, and 0 otherwise.
int cmd_align_orchestra(const std::vector<std::string>& words) {
  Args args(words, {});
  if (const std::string why = args.problem(1, 1, {}); !why.empty()) return usage_error("align-orchestra", why);
  std::string folder, tag;
  if (!resolve_piece("align-orchestra", args.positional()[0], &folder, &tag)) return 1;
  // The progress line is held by pointer so it can be destroyed before any result or failure is
  // printed.
  auto progress = std::make_unique<ProgressLine>("align-orchestra");
  ORCHESTRA_REALIGNMENT r = realign_orchestra(tag, [&](double done) { progress->bar(done, "aligning"); });
  progress.reset();
  if (!r.failure.empty()) {
    std::fprintf(stderr, "align-orchestra: %s\n", r.failure.c_str());
    return 1;
  }
  // The three counts together make the piece's accompaniment onsets.
  const int onsets = r.onsets_by_hand + r.onsets_aligned + r.onsets_interpolated;
  std::printf("accompaniment onsets of %s: %d placed by hand (kept), %d aligned, %d interpolated\n", tag.c_str(),
              r.onsets_by_hand, r.onsets_aligned, r.onsets_interpolated);
  // Sureness is a fraction printed as a whole percentage: 0.873 prints as 87 %.
  std::printf("alignment: %.0f %% sure", 100.0 * r.sureness);
  if (r.least_sure.empty()) std::printf("; no place stands out as unsure\n");
  else std::printf("; least sure of (check these first):\n");
  for (const UNSURE_PLACE& u : r.least_sure) std::printf("  %s (%.0f %% sure)\n", u.place.c_str(), 100.0 * u.sureness);
  // Warns when more than a tenth were interpolated. With 100 onsets, 11 interpolated gives 110 >
  // 100 and warns, while 10 does not. Integer arithmetic avoids dividing by a zero total.
  if (r.onsets_interpolated * 10 > onsets)
    std::printf("warning: %d of %d accompaniment onsets were interpolated, neither placed by hand nor aligned\n",
                r.onsets_interpolated, onsets);
  std::printf("timing model learnt from the orchestra recording: %s\n", r.timing_model.c_str());
  return 0;
}
