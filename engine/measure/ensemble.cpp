#include "engine/measure/ensemble.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/audio_format.h"
#include "engine/measure/statistics.h"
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

// When the follower decided a heard note: when its token's samples were in.
double decided_secs(const SOLO_NOTE& note) {
  return (note.detect_token + 1) * FRAME_SAMPLES / double(ANALYSIS_RATE) + VOCODER_HOP / double(DEVICE_RATE);
}

int accomp_index(const char* name) {
  for (int a = 0; a < score.num_accomp; ++a)
    if (std::strcmp(score.accomp[a].name, name) == 0) return a;
  return -1;
}

}  // namespace

std::vector<int> held_notes(const TRUE_ONSETS& truth, int first_note, int last_note) {
  struct SPAN {
    int note;
    double ratio;
  };
  std::vector<SPAN> spans;
  int prev = -1;
  double prev_secs = 0;
  for (int k = first_note; k <= last_note && k < score.num_solo; ++k) {
    if (score.solo[k].sounding.num == 0) continue;
    const auto it = truth.find(score.solo[k].name);
    if (it == truth.end()) continue;
    if (prev >= 0) {
      const double length = rat_to_float(rat_sub(score.solo[k].wholerat, score.solo[prev].wholerat));
      if (length > 0) spans.push_back({prev, (it->second - prev_secs) / length});
    }
    prev = k;
    prev_secs = it->second;
  }
  std::vector<double> ratios;
  for (const SPAN& s : spans) ratios.push_back(s.ratio);
  const double median = percentile(ratios, 0.5);
  std::vector<int> held;
  for (const SPAN& s : spans)
    if (s.ratio > 1.5 * median) held.push_back(s.note);
  return held;
}

ENSEMBLE_REPORT ensemble_report(const TRUE_ONSETS& truth, const ENSEMBLE_CLOCKS& clocks, int first_note,
                                int last_note, int first_accomp, int last_accomp, const TRUE_ONSETS& ideal) {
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
    r.delays_ms.push_back(1000 * (decided_secs(note) - solo));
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
      if (score.solo[k].heard) r.coincident.back().decided_ms = 1000 * (decided_secs(score.solo[k]) - solo);
      if (const auto it = ideal.find(note.name); it != ideal.end()) {
        const double at = it->second - clocks.soloist_from;
        r.ideal.push_back({note.name, at, 1000 * (heard - at), 0});
      }
      break;
    }
  }
  if (!truth.empty()) {
    // The first shared note after each hold.
    for (int held : held_notes(truth, first_note, last_note)) {
      for (ENSEMBLE_NOTE& shared : r.coincident) {
        const int a = accomp_index(shared.name);
        if (a >= 0 && rat_cmp(score.accomp[a].wholerat, score.solo[held].wholerat) > 0) {
          shared.after_hold = true;
          break;
        }
      }
    }
  }
  std::vector<double> signed_errors;
  for (const IDEAL_NOTE& n : r.ideal) signed_errors.push_back(n.error_ms);
  r.ideal_signed_median_ms = percentile(signed_errors, 0.5);
  for (IDEAL_NOTE& n : r.ideal) n.wobble_ms = std::fabs(n.error_ms - r.ideal_signed_median_ms);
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
