/*
 * Aligns a piece's orchestra recording to its accompaniment again. The piece is loaded with its
 * orchestra, the 16-bit samples become floats, and align_orchestra receives the accompaniment's
 * notes timed at the written tempo together with the onsets placed by hand. A note whose score
 * time lies within 5 ms of an aligned or fixed onset takes that onset's audio time. Each other
 * note is interpolated between its nearest placed neighbours, or offset from the one neighbour it
 * has at either end. The least sure onsets are reported, then the parse is written and the
 * accompaniment model is retrained.
 */
#include "app/orchestra_realign.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/piece_load.h"
#include "engine/audio/audio_state.h"
#include "engine/core/paths.h"
#include "engine/orchestra/api.h"
#include "engine/prediction/timing_ops.h"
#include "engine/score/note_times.h"
#include "engine/score/rat.h"
#include "engine/score/score_model.h"
#include "engine/score/tempo.h"
#include "engine/takes/accomp_files.h"
#include "engine/takes/take_state.h"

namespace {

// Tolerance for matching a note's score seconds to an onset's score_secs; both come from the same
// event times, so this only absorbs rounding.
constexpr double SAME_ONSET_SECS = 0.005;

double as_double(RAT r) { return static_cast<double>(r.num) / r.den; }

// Seconds at the written tempo of each event of the loaded score.
std::vector<double> event_seconds() {
  std::vector<double> secs(score.num_events);
  double at = 0;
  RAT last{0, 1};
  for (int i = 0; i < score.num_events; ++i) {
    RAT pos = score.event[i].wholerat;
    // Each gap in whole notes is scaled by tempo_at at the earlier position. Example: events at 0,
    // 1/4 and 1/2 with tempo_at giving 2 yield 0, 0.5 and 1.0 seconds.
    if (i > 0) at += as_double(rat_sub(pos, last)) * tempo_at(last);
    secs[i] = at;
    last = pos;
  }
  return secs;
}

double accomp_seconds(int k, const std::vector<double>& event_secs) {
  const ACCOMP_NOTE& a = score.accomp[k];
  // A note with events of its own sounds at its first event.
  if (a.num_events > 0) return event_secs[a.events];
  // A note without events of its own (a release): at its position.
  for (int i = 0; i < score.num_events; ++i)
    if (rat_cmp(score.event[i].wholerat, a.wholerat) >= 0) return event_secs[i];
  // Used when no event lies at or after the note: the last event's time, or 0 for a score with no
  // events.
  return event_secs.empty() ? 0 : event_secs.back();
}

// Note-offs pair with note-ons of the same pitch first in, first out: an off ends the earliest
// note of that pitch still sounding. A note that is never ended keeps an end equal to its start. A
// note-on with velocity 0 counts as an off.
std::vector<ORCHESTRA_NOTE> accompaniment_notes(const std::vector<double>& event_secs) {
  std::vector<ORCHESTRA_NOTE> notes;
  std::vector<std::vector<size_t>> sounding(128);
  for (int i = 0; i < score.num_events; ++i) {
    const EVENT& e = score.event[i];
    int pitch = e.data1 & 0x7F;
    bool on = e.status == 0x90 && e.data2 > 0;
    bool off = e.status == 0x80 || (e.status == 0x90 && e.data2 == 0);
    if (on) {
      sounding[pitch].push_back(notes.size());
      notes.push_back({event_secs[i], event_secs[i], pitch});
    } else if (off && !sounding[pitch].empty()) {
      notes[sounding[pitch].front()].end_secs = event_secs[i];
      sounding[pitch].erase(sounding[pitch].begin());
    }
  }
  return notes;
}

// "measure 3, beat 2.5", in quarters (eighths in a bar of eighths).
std::string measure_and_beat(RAT pos) {
  int m = 0;
  for (int i = 1; i <= score.num_measures; ++i)
    if (rat_cmp(score.measure[i].start, pos) <= 0) m = i;
  // The bar is the last measure starting at or before pos; a position before measure 1 has none.
  if (m == 0) return "the pickup";
  const MEASURE& bar = score.measure[m];
  // The beat is a quarter unless the bar's length has a denominator above 4. Example: a bar of
  // length 3/8 counts eighths, so a position 1/8 past its start reads "beat 2".
  double beat = bar.length.den > 4 ? 1.0 / bar.length.den : 0.25;
  char text[80];
  std::snprintf(text, sizeof text, "measure %d, beat %g", bar.number > 0 ? bar.number : m,
                1 + as_double(rat_sub(pos, bar.start)) / beat);
  return text;
}

std::string problem_text(const std::string& recording, const std::string& piece, const ORCHESTRA_ALIGNMENT& a) {
  char text[600];
  switch (a.problem) {
    case ALIGNMENT_PROBLEM::silent:
      std::snprintf(text, sizeof text, "%s: the recording is silent", recording.c_str());
      break;
    case ALIGNMENT_PROBLEM::too_short:
      std::snprintf(text, sizeof text,
                    "%s: the recording (%.1f s of sound) is much shorter than the accompaniment of %s "
                    "(%.1f s at its written tempo)",
                    recording.c_str(), a.sounding_secs, piece.c_str(), a.score_secs);
      break;
    default:
      std::snprintf(text, sizeof text, "%s: the recording does not seem to match the accompaniment of %s",
                    recording.c_str(), piece.c_str());
  }
  return text;
}

}  // namespace

ORCHESTRA_REALIGNMENT realign_orchestra(const std::string& tag, const std::function<void(double)>& progress) {
  ORCHESTRA_REALIGNMENT result;
  PIECE_LOAD request;
  request.folder = data_root() + "scores/" + tag + "/";
  request.tag = tag;
  request.orchestra = true;
  // load_piece fills result.failure itself when it fails.
  if (!load_piece(request, &result.failure)) return result;
  const std::string recording = request.folder + tag + ".raw";
  if (audio.orchestra.form != ORCHESTRA_SAMPLED) {
    result.failure = "the piece " + tag + " has no orchestra recording to align (" + recording + ")";
    return result;
  }

  const std::vector<double> event_secs = event_seconds();
  std::vector<FIXED_ONSET> by_hand;
  for (int k = 0; k < score.num_accomp; ++k)
    if (score.accomp[k].orchestra_flag == ORCHESTRA_ONSET_BY_HAND)
      by_hand.push_back({accomp_seconds(k, event_secs), score.accomp[k].orchestra_time});
  std::vector<float> samples(audio.orchestra.samples.size());
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = audio.orchestra.samples[i] / 32768.0f;
  // The samples are handed over as 48 kHz. An empty progress callback is replaced by a default
  // ALIGNMENT_PROGRESS.
  ORCHESTRA_ALIGNMENT a = align_orchestra(accompaniment_notes(event_secs), samples.data(), samples.size(),
                                          48000, by_hand, progress ? progress : ALIGNMENT_PROGRESS{});
  if (a.problem != ALIGNMENT_PROBLEM::none) {
    result.failure = problem_text(recording, tag, a);
    return result;
  }

  // Each accompaniment note: by hand, where its onset was found, else on
  // the line between the placed notes either side.
  std::vector<int> placed;
  // Keeps the matched onset of each aligned note, so that its sureness can be read below; -1 marks
  // a note that is not aligned.
  std::vector<int> aligned_onset(score.num_accomp, -1);
  // placed fills in increasing k, which keeps it sorted for the lower_bound below. Hand-placed
  // notes keep their orchestra_time untouched.
  for (int k = 0; k < score.num_accomp; ++k) {
    if (score.accomp[k].orchestra_flag == ORCHESTRA_ONSET_BY_HAND) {
      ++result.onsets_by_hand;
      placed.push_back(k);
      continue;
    }
    double secs = accomp_seconds(k, event_secs);
    auto it = std::find_if(a.onsets.begin(), a.onsets.end(), [&](const ALIGNED_ONSET& o) {
      return std::fabs(o.score_secs - secs) < SAME_ONSET_SECS && (o.aligned || o.fixed);
    });
    if (it == a.onsets.end()) continue;
    // Flag 0: an aligned onset is no longer marked as placed by hand.
    place_accomp_note(k, static_cast<float>(it->audio_secs), 0);
    aligned_onset[k] = static_cast<int>(it - a.onsets.begin());
    ++result.onsets_aligned;
    placed.push_back(k);
  }
  // Without any placed note, interpolation has no anchor.
  if (placed.empty()) {
    result.failure = recording + ": no onset of the accompaniment was found";
    return result;
  }
  for (int k = 0; k < score.num_accomp; ++k) {
    if (std::find(placed.begin(), placed.end(), k) != placed.end()) continue;
    auto after = std::lower_bound(placed.begin(), placed.end(), k);
    double secs = accomp_seconds(k, event_secs);
    int lo = after == placed.begin() ? -1 : *(after - 1);
    int hi = after == placed.end() ? -1 : *after;
    double t;
    if (lo >= 0 && hi >= 0) {
      double s0 = accomp_seconds(lo, event_secs), s1 = accomp_seconds(hi, event_secs);
      // Share of the score time between the two neighbours. Example: s0=10, s1=14, secs=11 gives
      // 0.25; neighbour times 20 and 28 then give 22. Equal score times give share 0, which is
      // lo's time.
      double share = s1 > s0 ? (secs - s0) / (s1 - s0) : 0;
      t = score.accomp[lo].orchestra_time + share * (score.accomp[hi].orchestra_time - score.accomp[lo].orchestra_time);
    } else {
      int near = lo >= 0 ? lo : hi;
      // Before the first or after the last placed note, the written-tempo distance from that
      // nearest note is kept unchanged.
      t = score.accomp[near].orchestra_time + (secs - accomp_seconds(near, event_secs));
    }
    place_accomp_note(k, static_cast<float>(t), 0);
    ++result.onsets_interpolated;
  }

  std::vector<std::pair<float, int>> unsure;
  for (int k = 0; k < score.num_accomp; ++k)
    if (aligned_onset[k] >= 0) unsure.push_back({a.onsets[aligned_onset[k]].sureness, k});
  // Stable sort, least sure first; ties keep score order.
  std::stable_sort(unsure.begin(), unsure.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  // Reports at most five onsets, and only those below 0.5.
  for (size_t i = 0; i < unsure.size() && i < 5 && unsure[i].first < 0.5f; ++i)
    result.least_sure.push_back({measure_and_beat(score.accomp[unsure[i].second].wholerat), unsure[i].first});
  result.sureness = a.sureness;

  // The player piece is selected before the parse is written.
  if (!select_player_piece("default", tag) || !write_orchestra_parse()) {
    result.failure = "couldn't write the orchestra's parse in " + request.folder;
    return result;
  }
  result.timing_model = train_accompaniment().written;
  return result;
}
