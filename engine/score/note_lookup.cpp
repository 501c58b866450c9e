/*
 * Answers position queries on the score's solo and accompaniment note lists, which must be sorted
 * by wholerat, with one binary search, count_before. Each public lookup turns that count into an
 * index: the count itself is the first note at or after, the count less one is the last note
 * before, and exactly_at checks that the note at the count lies on the position. A
 * zero-denominator position returns -1 before any search, and an empty list yields -1 from every
 * lookup.
 */
#include "engine/score/note_lookup.h"

#include "engine/score/score_model.h"

namespace {

// The number of notes before r (or at or before r, when inclusive).
template <typename Note>
int count_before(const Note* notes, int count, RAT r, bool inclusive) {
  int lo = 0, hi = count;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    int c = rat_cmp(notes[mid].wholerat, r);
    // Passing equal positions when inclusive is the only difference between the two counts: for
    // notes at 0, 1/4, 1/4, 1/2 and r = 1/4, exclusive gives 1 and inclusive gives 3.
    if (c < 0 || (inclusive && c == 0))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

template <typename Note>
int exactly_at(const Note* notes, int count, RAT r) {
  int i = count_before(notes, count, r, false);
  // The count is the index of the first note not before r, so only that note can sit exactly at r.
  return i < count && rat_cmp(notes[i].wholerat, r) == 0 ? i : -1;
}

// An invalid position (zero denominator) compares equal to anything.
bool invalid(RAT r) { return r.den == 0; }

}  // namespace

int solo_at(RAT r) { return invalid(r) ? -1 : exactly_at(score.solo, score.num_solo, r); }

int accomp_at(RAT r) { return invalid(r) ? -1 : exactly_at(score.accomp, score.num_accomp, r); }

int last_solo_before(RAT r) {
  return invalid(r) ? -1 : count_before(score.solo, score.num_solo, r, false) - 1;
}

int last_accomp_at_or_before(RAT r) {
  return invalid(r) ? -1 : count_before(score.accomp, score.num_accomp, r, true) - 1;
}

int last_accomp_before(RAT r) {
  return invalid(r) ? -1 : count_before(score.accomp, score.num_accomp, r, false) - 1;
}

int first_accomp_at_or_after(RAT r) {
  if (invalid(r)) return -1;
  int i = count_before(score.accomp, score.num_accomp, r, false);
  return i < score.num_accomp ? i : -1;
}

int first_solo_at_or_after(RAT r) {
  if (invalid(r)) return -1;
  int i = count_before(score.solo, score.num_solo, r, false);
  return i < score.num_solo ? i : -1;
}

int nearest_solo(RAT r) {
  if (invalid(r) || score.num_solo == 0) return -1;
  int after = count_before(score.solo, score.num_solo, r, false);
  if (after == 0) return 0;
  if (after == score.num_solo) return score.num_solo - 1;
  RAT to_before = rat_sub(r, score.solo[after - 1].wholerat);
  RAT to_after = rat_sub(score.solo[after].wholerat, r);
  // Strict less-than sends an equal distance to the earlier note, after - 1.
  return rat_cmp(to_after, to_before) < 0 ? after : after - 1;
}
