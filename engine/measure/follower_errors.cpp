/*
 * Gathers, for solo notes first_note..last_note with a true onset, the absolute offline and online
 * onset errors and the signed detection delays as lists over the range, plus one signed row per
 * note with NaN where a figure is missing.
 */
#include "engine/measure/follower_errors.h"

#include <cmath>

#include "engine/score/score_model.h"

namespace {

bool same_pitches(const SOUNDING& a, const SOUNDING& b) {
  // Pitches are compared position by position, so the same set in another order counts as
  // different.
  if (a.num != b.num) return false;
  for (int i = 0; i < a.num; ++i)
    if (a.pitch[i] != b.pitch[i]) return false;
  return true;
}

}  // namespace

FOLLOWER_ERRORS follower_errors(const TRUE_ONSETS& truth, int first_note, int last_note, bool aligned) {
  FOLLOWER_ERRORS e;
  for (int n = first_note; n <= last_note; ++n) {
    const SOLO_NOTE& note = score.solo[n];
    const auto found = truth.find(note.name);
    if (found == truth.end()) continue;
    ++e.notes;
    const double true_secs = found->second;
    // Only the bow or the breath tells a repeated pitch from the note held.
    const bool repeat =
        n > first_note && note.sounding.num > 0 && same_pitches(note.sounding, score.solo[n - 1].sounding);
    e.repeats += repeat;
    if (aligned) e.offline.push_back(std::fabs(note.onset_secs - true_secs));
    // A note counts as heard only when it is flagged heard and its online onset in tokens is
    // finite.
    const bool heard = note.heard && std::isfinite(note.online_onset_tokens);
    if (heard) {
      e.online.push_back(std::fabs(note.online_onset_secs - true_secs));
      e.delay.push_back(note.detect_clock - true_secs);
      if (repeat) e.repeat_online.push_back(e.online.back());
    }
    e.per_note.push_back({note.name, true_secs, aligned ? note.onset_secs - true_secs : NAN,
                          heard ? note.online_onset_secs - true_secs : NAN,
                          heard ? note.detect_clock - true_secs : NAN, repeat});
  }
  return e;
}
