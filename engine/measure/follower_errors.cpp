#include "engine/measure/follower_errors.h"

#include <cmath>

#include "engine/score/score_model.h"

FOLLOWER_ERRORS follower_errors(const TRUE_ONSETS& truth, int first_note, int last_note, bool aligned) {
  FOLLOWER_ERRORS e;
  for (int n = first_note; n <= last_note; ++n) {
    const SOLO_NOTE& note = score.solo[n];
    const auto found = truth.find(note.name);
    if (found == truth.end()) continue;
    ++e.notes;
    const double true_secs = found->second;
    if (aligned) e.offline.push_back(std::fabs(note.onset_secs - true_secs));
    if (note.heard && std::isfinite(note.online_onset_tokens)) {
      e.online.push_back(std::fabs(note.online_onset_secs - true_secs));
      e.delay.push_back(note.detect_clock - true_secs);
    }
  }
  return e;
}
