// tembrook-cli import-take: a new take of a player from a recording.
#include <cstdio>

#include "tools/cli/args.h"
#include "tools/cli/commands.h"
#include "engine/import/take_import.h"

int cmd_import_take(const std::vector<std::string>& words) {
  Args args(words, {});
  // Exactly two positionals are needed: the piece and the recording of the take.
  if (const std::string why = args.problem(2, 2, {"player", "truth", "truth-column", "original", "original-column"}); !why.empty())
    return usage_error("import-take", why);
  TAKE_IMPORT req;
  req.piece = args.positional()[0];
  req.audio = args.positional()[1];
  // Without --player, the take goes to the player named "default".
  req.player = args.option("player").value_or("default");
  req.truth = args.option("truth").value_or("");
  req.truth_column = args.option("truth-column").value_or("");
  req.original = args.option("original").value_or("");
  req.original_column = args.option("original-column").value_or("");

  TAKE_IMPORT_RESULT r = import_take(req);
  std::printf("take of %s on %s from %s: %.2f s, %d frames at 8 kHz\n", req.player.c_str(),
              req.piece.c_str(), req.audio.c_str(), r.secs, r.frames);
  // A truth column takes precedence in the report. A truth file without a column is reported by
  // its file name alone. The count compares notes with a true onset against the solo notes that
  // are actually played.
  if (!req.truth_column.empty())
    std::printf("true onsets for %d of %d played solo notes (column %s of %s)\n", r.truth_notes,
                r.sounding_notes, req.truth_column.c_str(), req.truth.c_str());
  else if (!req.truth.empty())
    std::printf("true onsets for %d of %d played solo notes (from %s)\n", r.truth_notes, r.sounding_notes,
                req.truth.c_str());
  // Only reported when --original was given.
  if (!req.original.empty())
    std::printf("ideal accompaniment: %d orchestra notes moved onto the take by the onsets of %s\n", r.ideal_notes,
                req.original.c_str());
  std::printf("folder: %s\n", r.folder.c_str());
  std::printf("%s\n", r.name.c_str());
  return 0;
}
