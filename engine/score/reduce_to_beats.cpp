// Reduce to beats: the recorded orchestra is steered only at the onsets
// the timing model needs. An accompaniment note that falls inside a beat,
// counted both from its measure's start and back from the next barline,
// between neighbours in the same beat, is dropped.
#include "engine/score/piece_steps.h"
#include "engine/score/piece_text.h"
#include "engine/score/positions.h"
#include "engine/score/writable_score.h"

namespace {

struct BeatPlace {
  int measure;     // the measure that holds the note
  int beat;        // whole beats from that measure's start
  int barline;     // the measure whose start the note counts back from
  int beats_left;  // whole beats from the note to that barline
};

int64_t whole_beats(RAT span, RAT beat) {
  RAT beats = rat_div(span, beat);
  // The integer part, toward zero: a pickup note before measure 1 counts
  // in its first beat.
  return beats.num / beats.den;
}

}  // namespace

int reduce_to_beats() {
  const int count = score.num_accomp;
  // Two places are enough: each note compares with its neighbours only.
  BeatPlace previous{}, current{}, next{};
  auto place_of = [](int i, BeatPlace* place) -> bool {
    RAT p = score.accomp[i].wholerat;
    int m = measure_of(p);
    place->measure = m;
    // Past the end of the piece no measure holds the note.
    if (rat_cmp(p, score.measure[score.num_measures + 1].start) > 0) {
      place->measure = score.num_measures + 1;
      return false;
    }
    RAT offset = rat_sub(p, score.measure[m].start);
    RAT beat = score.measure[m].beat;
    if (beat.den == 0 || beat.num <= 0) return false;
    int c = offset.num == 0 && m >= 2 ? m : m + 1;
    place->beat = static_cast<int>(whole_beats(offset, beat));
    place->barline = c;
    place->beats_left = static_cast<int>(whole_beats(rat_sub(score.measure[c].start, p), beat));
    return true;
  };

  auto no_beat = [](int measure, int i) {
    // The part and the measures file (".bar") disagree: either may be the damaged one.
    return load_failed("maybe not enough measures meas = %d i = %d: note %d lies past the last measure "
                       "that %s.bar gives",
                       measure, i, i + 1, score.full_path);
  };
  if (count > 0 && !place_of(0, &current)) return no_beat(current.measure, 0);
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (i + 1 < count && !place_of(i + 1, &next)) return no_beat(next.measure, i + 1);
    bool shares_back =
        i > 0 && previous.measure == current.measure && previous.beat == current.beat;
    bool shares_forward =
        i + 1 < count && next.barline == current.barline && next.beats_left == current.beats_left;
    ACCOMP_NOTE& note = writable_score.accomp[i];
    note.removable = shares_back && shares_forward && note.xchg == 0;
    previous = current;
    current = next;
    if (!note.removable) writable_score.accomp[kept++] = note;
  }
  writable_score.num_accomp = kept;
  return 1;
}
