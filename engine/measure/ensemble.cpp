#include "engine/measure/ensemble.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_format.h"
#include "engine/score/score_model.h"

namespace {

// The soloist's true time of solo note k on the device clock; NaN unknown.
double soloist_time(int k, const TRUE_ONSETS& truth, double soloist_from) {
  if (!truth.empty()) {
    const auto it = truth.find(score.solo[k].name);
    return it == truth.end() ? NAN : it->second - soloist_from;
  }
  // The take's first block is dropped by the device: its sample 0 came
  // one block into the recording.
  if (score.solo[k].frame == 0) return NAN;
  return score.solo[k].onset_secs + VOCODER_HOP / double(DEVICE_RATE);
}

}  // namespace

ENSEMBLE_REPORT ensemble_report(const TRUE_ONSETS& truth, const ENSEMBLE_CLOCKS& clocks, int first_note,
                                int last_note, int first_accomp, int last_accomp) {
  ENSEMBLE_REPORT r;
  // The follower on the same clock: its onsets are on the output time line
  // like the orchestra's; a note was decided when its token's samples were in.
  for (int k = first_note; k <= last_note; ++k) {
    const SOLO_NOTE& note = score.solo[k];
    if (note.sounding.num == 0) continue;
    ++r.solo_notes;
    if (!note.heard) continue;
    ++r.heard;
    const double solo = soloist_time(k, truth, clocks.soloist_from);
    if (std::isnan(solo)) continue;
    r.onset_errors_ms.push_back(1000 * std::fabs(note.online_onset_secs + clocks.heard_after - solo));
    const double decided = (note.detect_token + 1) * FRAME_SAMPLES / double(ANALYSIS_RATE) +
                           VOCODER_HOP / double(DEVICE_RATE);
    r.delays_ms.push_back(1000 * (decided - solo));
  }

  r.accomp_notes = last_accomp - first_accomp + 1;
  for (int a = first_accomp; a <= last_accomp; ++a) {
    const ACCOMP_NOTE& note = score.accomp[a];
    if (!std::isfinite(note.played_time)) continue;
    ++r.played;
    for (int k = first_note; k <= last_note; ++k) {
      if (rat_cmp(score.solo[k].wholerat, note.wholerat) != 0) continue;
      // A rest has no onset to play with: the truth lists none, and the
      // alignment's start of a rest is the end of the note before it.
      if (score.solo[k].sounding.num == 0) break;
      const double solo = soloist_time(k, truth, clocks.soloist_from);
      if (std::isnan(solo)) break;
      const double heard = note.played_time + clocks.heard_after;
      r.coincident.push_back({note.name, heard, solo, 1000 * (heard - solo)});
      break;
    }
  }
  return r;
}

int64_t soloist_start_samples(RAT start, const TRUE_ONSETS& truth) {
  double before = -1;  // the onset of the last note before the range
  for (int k = 0; k < score.num_solo; ++k) {
    const auto it = truth.find(score.solo[k].name);
    if (it == truth.end()) continue;
    if (rat_cmp(score.solo[k].wholerat, start) < 0) {
      before = it->second;
      continue;
    }
    // Never more than half the note before: more of it would be heard as
    // the range's first note, and the follower would run a note ahead.
    double lead = 1.0;
    if (before >= 0) lead = std::min(lead, (it->second - before) / 2);
    return static_cast<int64_t>(std::max(0.0, it->second - lead) * DEVICE_RATE);
  }
  return 0;
}
