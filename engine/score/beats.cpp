// The beat of each measure: the measure is halved (or split in three)
// while the pieces still last long enough to be felt as beats at the
// measure's tempo. A measure the soloist plays in may have shorter beats.
#include <algorithm>

#include "engine/core/log.h"
#include "engine/score/note_lookup.h"
#include "engine/score/piece_steps.h"
#include "engine/score/positions.h"
#include "engine/score/tempo.h"
#include "engine/score/writable_score.h"

namespace {

constexpr float SOLO_BEAT_SECS = 0.3f;
constexpr float BEAT_SECS = 0.4f;

int divisor(int b) {
  if (b % 2 == 0) return 2;
  if (b % 3 == 0) return 3;
  if (b == 1) return 2;
  return b;
}

}  // namespace

void set_measure_beats() {
  RAT previous{0, 0};
  for (int m = 1; m <= score.num_measures; ++m) {
    MEASURE& measure = writable_score.measure[m];
    float secs_per_whole = tempo_at(measure.start);
    if (m < score.num_measures)
      secs_per_whole = std::max(secs_per_whole, tempo_at(score.measure[m + 1].start));

    int first = first_solo_at_or_after(measure.start);
    bool solo_in_measure = first >= 0 && measure_of(score.solo[first].wholerat) == m;
    float threshold = solo_in_measure ? SOLO_BEAT_SECS : BEAT_SECS;

    RAT beat = measure.length;
    for (;;) {
      RAT candidate = rat_make(beat.num, int64_t{beat.den} * divisor(beat.num));
      if (secs_per_whole * rat_to_float(candidate) <= threshold) break;
      beat = candidate;
    }
    measure.beat = beat;
    if (m == 1 || rat_cmp(beat, previous) != 0)
      log_line("beat at measure  %d in (%d/%d) is %d/%d", m, measure.length.num, measure.length.den,
               beat.num, beat.den);
    previous = beat;
  }
}
