#include "engine/orchestra/orchestra_alignment.h"

#include <algorithm>
#include <cmath>

#include "engine/orchestra/features.h"
#include "engine/orchestra/multiscale_dtw.h"
#include "engine/orchestra/onset_refinement.h"

namespace {

constexpr double SAME_ONSET_SECS = 0.005;
// Below this peak (full scale 1) a recording is taken as silence: -60 dBFS.
constexpr float SILENT_PEAK = 0.001f;
// The sounding part of a recording starts and ends where the frame energy
// first and last comes within 30 dB of its loudest.
constexpr double SOUNDING_SHARE = 1e-3;
// Silence the score is given before its first note and after its last,
// beyond the recording's own, so that the first onset is found by its
// attack even in a recording that starts at once.
constexpr double EDGE_SILENCE_SECS = 0.5;
// A recording shorter than this share of the notes at their written tempo
// would need them played three times as fast.
constexpr double SHORTEST_SHARE = 1.0 / 3;
// Two onsets closer than this in the recording are not told apart.
constexpr double MIN_GAP_SECS = 0.02;

struct ONSET {
  double score_secs;
  std::vector<int> pitches;
};

std::vector<ONSET> onsets_of(std::vector<ORCHESTRA_NOTE> notes) {
  std::sort(notes.begin(), notes.end(),
            [](const ORCHESTRA_NOTE& a, const ORCHESTRA_NOTE& b) { return a.onset_secs < b.onset_secs; });
  std::vector<ONSET> onsets;
  for (const ORCHESTRA_NOTE& n : notes) {
    if (onsets.empty() || n.onset_secs - onsets.back().score_secs >= SAME_ONSET_SECS)
      onsets.push_back({n.onset_secs, {}});
    onsets.back().pitches.push_back(n.pitch);
  }
  return onsets;
}

// The notes moved by `semitones` in pitch class.
FEATURE_FRAMES transposed(const FEATURE_FRAMES& f, int semitones) {
  FEATURE_FRAMES t = f;
  for (int n = 0; n < f.count; ++n)
    for (int c = 0; c < CHROMA; ++c) {
      size_t to = static_cast<size_t>(n) * CHROMA + (c + semitones) % CHROMA;
      t.chroma[to] = f.chroma_at(n)[c];
      t.onsets[to] = f.onsets_at(n)[c];
    }
  return t;
}

// The warp's cost against the cheapest warp of the notes in another key,
// on a coarse grid: a recording of these notes fits them far better than
// it fits them transposed, whatever its instruments and room; a recording
// of other music fits some other key about as well.
double key_contrast(const FEATURE_FRAMES& rec, const FEATURE_FRAMES& score) {
  constexpr double CELLS = 1e6;
  FEATURE_FRAMES r = rec, s = score;
  while (static_cast<double>(r.count) * s.count > CELLS && r.count > 64 && s.count > 64)
    r = coarser(r, 4), s = coarser(s, 4);
  double own = multiscale_warp(r, s).mean_cost;
  double best_other = 1e30;
  for (int k = 1; k < CHROMA; ++k) best_other = std::min(best_other, multiscale_warp(r, transposed(s, k)).mean_cost);
  return best_other > 0 ? own / best_other : 1;
}

// Onsets neither fixed nor aligned go on the straight line between their
// placed neighbours (beyond the ends, at the score's pace from the nearest).
void place_between(std::vector<ALIGNED_ONSET>& onsets) {
  std::vector<int> placed;
  for (int k = 0; k < static_cast<int>(onsets.size()); ++k)
    if (onsets[k].fixed || onsets[k].aligned) placed.push_back(k);
  if (placed.empty()) return;
  for (int k = 0; k < static_cast<int>(onsets.size()); ++k) {
    if (onsets[k].fixed || onsets[k].aligned) continue;
    auto after = std::lower_bound(placed.begin(), placed.end(), k);
    const ALIGNED_ONSET* a = after == placed.begin() ? nullptr : &onsets[*(after - 1)];
    const ALIGNED_ONSET* b = after == placed.end() ? nullptr : &onsets[*after];
    double s = onsets[k].score_secs;
    if (a && b)
      onsets[k].audio_secs = a->audio_secs + (b->audio_secs - a->audio_secs) * (s - a->score_secs) /
                                                 (b->score_secs - a->score_secs);
    else
      onsets[k].audio_secs = a ? a->audio_secs + (s - a->score_secs) : b->audio_secs - (b->score_secs - s);
  }
}

}  // namespace

ORCHESTRA_ALIGNMENT align_orchestra(const std::vector<ORCHESTRA_NOTE>& notes, const float* audio,
                                    size_t num_samples, int rate, const std::vector<FIXED_ONSET>& fixed,
                                    const ALIGNMENT_PROGRESS& progress) {
  ORCHESTRA_ALIGNMENT result;
  result.recording_secs = static_cast<double>(num_samples) / rate;
  std::vector<ONSET> onsets = onsets_of(notes);
  if (onsets.empty()) return result;
  double score_end = 0;
  for (const ORCHESTRA_NOTE& n : notes) score_end = std::max(score_end, n.end_secs);
  const double score_start = onsets.front().score_secs;
  result.score_secs = score_end - score_start;

  float peak = 0;
  for (size_t i = 0; i < num_samples; ++i) peak = std::max(peak, std::fabs(audio[i]));
  if (peak < SILENT_PEAK) {
    result.problem = ALIGNMENT_PROBLEM::silent;
    return result;
  }
  auto report = [&](double from, double share, double done) {
    if (progress) progress(from + share * done);
  };
  RECORDING_FEATURES rec = recording_features(audio, num_samples, rate,
                                              [&](double done) { report(0, 0.5, done); });
  const float loudest = *std::max_element(rec.level.begin(), rec.level.end());
  int first_row = 0, last_row = rec.frames.count - 1;
  while (first_row < last_row && rec.level[first_row] < SOUNDING_SHARE * loudest) ++first_row;
  while (last_row > first_row && rec.level[last_row] < SOUNDING_SHARE * loudest) --last_row;
  result.sounding_secs = (last_row - first_row) * FEATURE_FRAME_SECS;
  if (result.sounding_secs < SHORTEST_SHARE * result.score_secs) {
    result.problem = ALIGNMENT_PROBLEM::too_short;
    return result;
  }

  // The score is sampled so that its sounding part spans as many frames as
  // the recording's, and its silence before and after as many as the
  // recording's own: the warp then only has to find the rubato.
  const double score_per_audio = std::max(result.score_secs, 0.1) / std::max(result.sounding_secs, 0.1);
  const double frame_secs = FEATURE_FRAME_SECS * score_per_audio;
  const double lead_secs = first_row * frame_secs + EDGE_SILENCE_SECS;
  const double tail_secs = (rec.frames.count - 1 - last_row) * frame_secs + EDGE_SILENCE_SECS;
  std::vector<ORCHESTRA_NOTE> shifted = notes;
  for (ORCHESTRA_NOTE& n : shifted) n.onset_secs -= score_start, n.end_secs -= score_start;
  FEATURE_FRAMES score = score_features(shifted, frame_secs, lead_secs, tail_secs);
  auto score_col = [&](double score_secs) {
    return std::clamp(static_cast<int>(std::lround((score_secs - score_start + lead_secs) / frame_secs)), 0,
                      score.count - 1);
  };
  auto audio_row = [&](double audio_secs) {
    return std::clamp(static_cast<int>(std::lround(audio_secs / FEATURE_FRAME_SECS)), 0, rec.frames.count - 1);
  };

  std::vector<FIXED_ONSET> given = fixed;
  std::sort(given.begin(), given.end(),
            [](const FIXED_ONSET& a, const FIXED_ONSET& b) { return a.score_secs < b.score_secs; });
  std::vector<WARP_STEP> pins;
  for (const FIXED_ONSET& f : given) {
    WARP_STEP p{audio_row(f.audio_secs), score_col(f.score_secs)};
    if (pins.empty() || (p.row > pins.back().row + 1 && p.col > pins.back().col + 1)) pins.push_back(p);
  }
  report(0.5, 0, 0);
  WARP warp = multiscale_warp(rec.frames, score, pins);
  report(0.7, 0, 0);
  result.match_cost = key_contrast(rec.frames, score);
  if (result.match_cost > NO_MATCH_COST) {
    result.problem = ALIGNMENT_PROBLEM::no_match;
    return result;
  }

  // Where the path first reaches each score frame.
  std::vector<int> arrival(score.count, -1);
  for (const WARP_STEP& s : warp.path)
    if (arrival[s.col] < 0) arrival[s.col] = s.row;

  result.onsets.resize(onsets.size());
  for (size_t k = 0; k < onsets.size(); ++k) {
    ALIGNED_ONSET& o = result.onsets[k];
    o.score_secs = onsets[k].score_secs;
    auto f = std::find_if(given.begin(), given.end(), [&](const FIXED_ONSET& g) {
      return std::fabs(g.score_secs - o.score_secs) < SAME_ONSET_SECS;
    });
    if (f != given.end()) {
      o.audio_secs = f->audio_secs;
      o.fixed = true;
      o.sureness = 1;
    } else {
      o.audio_secs = arrival[score_col(o.score_secs)] * FEATURE_FRAME_SECS;
    }
  }

  OnsetRefiner refiner(audio, num_samples, rate);
  double earliest = 0;
  for (size_t k = 0; k < onsets.size(); ++k) {
    ALIGNED_ONSET& o = result.onsets[k];
    if (o.fixed) {
      earliest = o.audio_secs + MIN_GAP_SECS;
      continue;
    }
    double latest = result.recording_secs;
    if (k + 1 < onsets.size()) latest = result.onsets[k + 1].audio_secs - MIN_GAP_SECS;
    // Onsets the warp ran together were not found apart: they are placed
    // between their neighbours instead.
    if (latest < earliest) continue;
    REFINED_ONSET r = refiner.refine(o.audio_secs, earliest, latest, onsets[k].pitches);
    o.audio_secs = r.audio_secs;
    o.sureness = r.sureness;
    o.aligned = true;
    earliest = o.audio_secs + MIN_GAP_SECS;
    if (k % 16 == 0) report(0.7, 0.3, static_cast<double>(k) / onsets.size());
  }
  place_between(result.onsets);

  std::vector<float> sure;
  for (const ALIGNED_ONSET& o : result.onsets)
    if (o.aligned) sure.push_back(o.sureness);
  if (!sure.empty()) {
    std::nth_element(sure.begin(), sure.begin() + sure.size() / 2, sure.end());
    result.sureness = sure[sure.size() / 2];
  }
  report(1, 0, 0);
  return result;
}
