// The order events are grouped into notes in: by position, then type, then
// controllers before note-offs before sounding note-ons, so that a note
// that ends and one that starts at the same position leave the sounding
// set right.
#include <algorithm>

#include "engine/score/piece_steps.h"

namespace {

int kind(const EVENT& e) {
  if (is_sounding_note_on(e.status, e.data2)) return 3;
  if ((e.status & 0xF0) == 0x80 || (e.status & 0xF0) == 0x90) return 2;
  return 1;
}

bool event_before(const EVENT& a, const EVENT& b) {
  if (int c = rat_cmp(a.wholerat, b.wholerat); c != 0) return c < 0;
  if (a.type != b.type) return a.type < b.type;
  int ka = kind(a), kb = kind(b);
  if (ka != kb) return ka < kb;
  if (ka == 1) return a.data2 < b.data2;
  return a.data1 < b.data1;
}

}  // namespace

void sort_events(EVENT* events, int count) {
  std::stable_sort(events, events + count, event_before);
}
