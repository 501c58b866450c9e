/*
 * Keeps the tempo list sorted by position and finds the tempo in force at a position. Every
 * insertion or removal re-sorts the list, so the binary search in tempo_at can rely on its order.
 */
#include "engine/score/tempo.h"

#include <algorithm>

#include "engine/core/stop.h"
#include "engine/score/score_model.h"
#include "engine/score/writable_score.h"

void tempo_list_sort() {
  // A stable sort keeps entries at equal positions in their current order.
  std::stable_sort(writable_score.tempo, writable_score.tempo + score.num_tempo,
                   [](const TEMPO_CHANGE& a, const TEMPO_CHANGE& b) {
                     return rat_cmp(a.wholerat, b.wholerat) < 0;
                   });
}

void tempo_list_set(RAT r, float meastime, RAT beat, int bpm, int flag) {
  for (int i = 0; i < score.num_tempo; ++i) {
    TEMPO_CHANGE& t = writable_score.tempo[i];
    // A change at a position already in the list is overwritten in place, and its from_piece flag
    // is left as it was.
    if (rat_cmp(t.wholerat, r) == 0) {
      t.meastime = meastime;
      t.beat = beat;
      t.bpm = bpm;
      t.flag = flag;
      return;
    }
  }
  if (score.num_tempo >= MAX_TEMPO_CHANGES) stop_program("out of room in tempo list");
  // A new entry gets from_piece 0 from the aggregate's default.
  writable_score.tempo[writable_score.num_tempo++] = TEMPO_CHANGE{r, meastime, beat, bpm, flag};
  tempo_list_sort();
}

void tempo_list_remove(RAT r) {
  // The search starts at index 1, so the first entry is never removed. The last entry fills the
  // hole, and the list is re-sorted.
  for (int i = 1; i < score.num_tempo; ++i) {
    if (rat_cmp(score.tempo[i].wholerat, r) == 0) {
      writable_score.tempo[i] = writable_score.tempo[--writable_score.num_tempo];
      tempo_list_sort();
      return;
    }
  }
}

float tempo_at(RAT r) {
  if (score.num_tempo == 0) stop_program("no tempo information");
  // A position before the first change has no tempo in force and stops the program.
  if (rat_cmp(score.tempo[0].wholerat, r) > 0) stop_program("no tempo for %d/%d", r.num, r.den);
  // The last change at or before r: the list is sorted.
  const TEMPO_CHANGE* after =
      std::upper_bound(score.tempo, score.tempo + score.num_tempo, r,
                       [](RAT x, const TEMPO_CHANGE& t) { return rat_cmp(x, t.wholerat) < 0; });
  // With changes at 0 and 1/2, r = 1/2 puts upper_bound past index 1, so index 1's tempo is used.
  // r = 1/4 gives index 0.
  return (after - 1)->meastime;
}
