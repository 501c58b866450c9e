/*
 * Writes the current take's parse through AtomicFile, stopping the program on any open or commit
 * failure. ".times" gets the range header, then one tab-separated line per solo note from
 * firstnote to lastnote with its frame and fixed flag, then the speaker setting. ".atm" then gets
 * each note's onset seconds. ".times" is committed before ".atm" is opened, so a stop while
 * writing ".atm" leaves the new ".times" in place.
 */
#include <cstdio>

#include "engine/core/atomic_file.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"
#include "engine/core/stop.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"
#include "engine/takes/parse_files.h"
#include "engine/takes/take_state.h"

void write_parse() {
  // An empty take name stops the program, since the file paths derive from it.
  if (!take.name[0]) stop_program("no take to write a parse for");
  make_folders(take_folder());
  const PERFORMANCE_RANGE& r = take.range;

  std::string times_path = take_file("times");
  AtomicFile times;
  if (!times.open(times_path)) stop_program("couldn't open %s: %s", times_path.c_str(), times.reason());
  FILE* f = times.file();
  std::fprintf(f, "start_pos = %s\n", pos_string(r.start).c_str());
  std::fprintf(f, "end_pos = %s\n", pos_string(r.end).c_str());
  std::fprintf(f, "firstnote = %d\n", r.firstnote);
  std::fprintf(f, "lastnote = %d\n", r.lastnote);
  // If firstnote exceeds lastnote, no note lines are written, and the four header lines and the
  // speaker line still are.
  for (int k = r.firstnote; k <= r.lastnote; ++k)
    std::fprintf(f, "%s\t%6.3f\t%d\n", score.solo[k].name, static_cast<double>(score.solo[k].frame),
                 score.solo[k].fixed);
  std::fprintf(f, "accomp_on_speakers = %d\n", settings.accomp_on_speakers);
  if (!times.commit()) stop_program("couldn't open %s: %s", times_path.c_str(), times.reason());

  std::string atm_path = take_file("atm");
  AtomicFile atm;
  if (!atm.open(atm_path)) stop_program("couldn't open %s: %s", atm_path.c_str(), atm.reason());
  for (int k = r.firstnote; k <= r.lastnote; ++k)
    std::fprintf(atm.file(), "%s\t%6.3f\n", score.solo[k].name, score.solo[k].onset_secs);
  if (!atm.commit()) stop_program("couldn't open %s: %s", atm_path.c_str(), atm.reason());
}
