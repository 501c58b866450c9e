// The soloist's cues as the player set them in the cue dialog (the
// player's ".cue", lines "cue = POSITION"): where the orchestra waits for
// the soloist.
#include <cstdio>
#include <cstring>

#include "engine/core/atomic_file.h"
#include "engine/core/stop.h"
#include "engine/score/note_lookup.h"
#include "engine/score/piece_steps.h"
#include "engine/score/piece_text.h"
#include "engine/score/positions.h"
#include "engine/score/writable_score.h"

PlayerPath player_file(const char* extension) {
  PlayerPath out{};
  if (score.player_folder[0])
    std::snprintf(out.text, sizeof out.text, "%s%s%s", score.player_folder, score.score_tag,
                  extension);
  return out;
}

int read_player_cues() {
  PlayerPath path = player_file(".cue");
  PieceFile file;
  if (!path.text[0] || !file.open(path.c_str())) return 1;
  // The file holds all of the soloist's cues; accompaniment cues (2) come
  // from the hand marks and stay.
  for (int s = 0; s < score.num_solo; ++s)
    if (writable_score.solo[s].cue == 1) writable_score.solo[s].cue = 0;
  while (file.next()) {
    if (std::strcmp(file.word(0), "cue") != 0) continue;
    if (file.num_words() != 3) return file.bad_line("expected cue = POSITION");
    int s = solo_at(pos_from_string(file.word(2)));
    if (s < 0) stop_program("bad cue");
    writable_score.solo[s].cue = 1;
  }
  return !file.failed();
}

void write_cues() {
  PlayerPath path = player_file(".cue");
  AtomicFile out;
  if (!path.text[0] || !out.open(path.c_str())) stop_program("couldn't open %s", path.c_str());
  for (int s = 0; s < score.num_solo; ++s)
    if (score.solo[s].cue == 1)
      std::fprintf(out.file(), "cue = %s\n", pos_string(score.solo[s].wholerat).c_str());
  if (!out.commit()) stop_program("couldn't open %s", path.c_str());
}
