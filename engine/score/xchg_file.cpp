// The piece's exchange points (".xchg"): where control passes to the
// soloist ("to_solo") or to the accompaniment ("to_accomp").
#include <cstring>

#include "engine/core/stop.h"
#include "engine/score/note_lookup.h"
#include "engine/score/piece_steps.h"
#include "engine/score/piece_text.h"
#include "engine/score/positions.h"

int read_exchange_points(const char* stem) {
  PiecePath path = piece_file(stem, ".xchg");
  PieceFile file;
  if (!file.open(path.c_str())) return 1;
  while (file.next()) {
    if (file.num_words() != 2) return file.bad_line("expected an action and a position");
    const char* action = file.word(0);
    RAT position = pos_from_string(file.word(1));
    if (std::strcmp(action, "to_solo") == 0) {
      int s = solo_at(position);
      if (s < 0) stop_program("couldn't find solo xchg point");
      score.solo[s].xchg = 1;
    } else if (std::strcmp(action, "to_accomp") == 0) {
      int a = accomp_at(position);
      if (a < 0) stop_program("couldn't find midi xchg point");
      score.accomp[a].xchg = 1;
    } else {
      stop_program("unknown action %s in get_lark_xchg", action);
    }
  }
  return !file.failed();
}
