// The piece's exchange points (".xchg"): where control passes to the
// soloist ("to_solo") or to the accompaniment ("to_accomp").
#include <cstring>

#include "engine/core/stop.h"
#include "engine/score/note_lookup.h"
#include "engine/score/piece_steps.h"
#include "engine/score/piece_text.h"
#include "engine/score/positions.h"
#include "engine/score/writable_score.h"

// A missing file gives 1 and marks nothing. An unfound position or an unknown action stops the
// program instead of returning 0.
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
      // Both xchg and piece_xchg are set, on solo notes and accompaniment notes alike.
      writable_score.solo[s].xchg = 1;
      writable_score.solo[s].piece_xchg = 1;
    } else if (std::strcmp(action, "to_accomp") == 0) {
      int a = accomp_at(position);
      if (a < 0) stop_program("couldn't find midi xchg point");
      writable_score.accomp[a].xchg = 1;
      writable_score.accomp[a].piece_xchg = 1;
    } else {
      stop_program("unknown action %s in get_lark_xchg", action);
    }
  }
  return !file.failed();
}

// A look ahead at the two files before the accompaniment is reduced; their
// faults are reported when they are read in turn.
int exchange_keepers(const char* stem, RAT* positions, int capacity) {
  int count = 0;
  auto add = [&](RAT p) {
    // Invalid positions and zero denominators are dropped, and so is anything past capacity,
    // silently. Duplicates are kept.
    if (!rat_is_invalid(p) && p.den != 0 && count < capacity) positions[count++] = p;
  };
  auto remove = [&](RAT p) {
    // Removal swaps in the last entry and steps i back to recheck it. Every copy of p goes, and
    // the order is not kept.
    for (int i = 0; i < count; ++i)
      if (rat_cmp(positions[i], p) == 0) positions[i--] = positions[--count];
  };
  {
    // Only "to_accomp" lines count here; "to_solo" lines and malformed lines are passed over.
    PieceFile file;
    if (file.open(piece_file(stem, ".xchg").c_str()))
      while (file.next())
        if (file.num_words() == 2 && std::strcmp(file.word(0), "to_accomp") == 0)
          add(pos_from_string(file.word(1)));
  }
  PieceFile file;
  // The hand marks are read second so that a "remove_xchg" cancels positions from ".xchg" or
  // earlier marks, but not ones added after it.
  if (!open_hand_marks(stem, &file, false)) return count;
  while (file.next()) {
    if (file.num_words() < 2) continue;
    if (std::strcmp(file.word(0), "xchg_to_accomp") == 0) add(pos_from_string(file.word(1)));
    else if (std::strcmp(file.word(0), "remove_xchg") == 0) remove(pos_from_string(file.word(1)));
  }
  return count;
}
