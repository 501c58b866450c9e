/*
 * Gives how long before the end of token t the accompaniment last played a note-on, as seconds.
 * The candidates end before the player's current note in live following; for a recorded take they
 * end at the first onset at or after that time. The search then walks back, past the range start
 * if needed, to the latest note with a note-on.
 */
#include "engine/listening/onset_age.h"

#include "engine/listening/tokens.h"
#include "engine/score/score_model.h"

namespace {

// Returned when no onset applies.
constexpr float NO_ONSET = 100.0f;

bool has_note_on(int a) {
  const ACCOMP_NOTE& note = score.accomp[a];
  for (int e = 0; e < note.num_events; ++e)
    if ((score.event[note.events + e].status & 0xF0) == 0x90) return true;
  return false;
}

}  // namespace

float accomp_onset_age(int64_t t, const ACCOMP_ONSETS& onsets) {
  if (onsets.onset_secs == nullptr) return NO_ONSET;
  double c = frames_to_secs(static_cast<double>(t + 1));
  int first_not_candidate;
  if (onsets.live) {
    first_not_candidate = onsets.current;
  } else {
    first_not_candidate = onsets.range_last + 1;
    for (int a = onsets.range_first; a <= onsets.range_last; ++a)
      if (onsets.onset_secs[a] >= c) {
        first_not_candidate = a;
        break;
      }
  }
  // When no note of the range has started yet, the result is NO_ONSET.
  if (first_not_candidate == onsets.range_first) return NO_ONSET;
  if (first_not_candidate > score.num_accomp) first_not_candidate = score.num_accomp;
  for (int a = first_not_candidate - 1; a >= 0; --a) {
    if (!has_note_on(a)) continue;
    double age = c - onsets.onset_secs[a];
    return age < 0.01 ? 0.01f : static_cast<float>(age);
  }
  return NO_ONSET;
}
