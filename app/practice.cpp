/*
 * Turns the practice settings into the engine's count-in and the orchestra's starting rate:
 * range_count_in finds the range's first sounding solo note, count_in_plan derives the clicks from
 * that note's measure, and apply_practice passes both on; loop_goes_on judges each looped pass.
 */
#include "app/practice.h"

#include <algorithm>
#include <cmath>

#include "app/window_rules.h"
#include "engine/audio/audio_format.h"
#include "engine/audio/count_in.h"
#include "engine/audio/rate_control.h"
#include "engine/performance/performance_state.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"
#include "engine/score/tempo.h"
#include "engine/takes/take_state.h"

PRACTICE practice;

COUNT_IN_PLAN count_in_plan(RAT entry, const PRACTICE& p) {
  COUNT_IN_PLAN plan;
  if (!p.count_in || score.num_measures < 1) return plan;
  const int m = std::max(1, printed_measure_of(entry));
  const RAT beat = counting_beat(score.measure[m]);
  const RAT per_bar = rat_div(score.measure[m].length, beat);
  const int bar_beats = std::max<int>(1, static_cast<int>(per_bar.num / per_bar.den));
  const int before = bar_beat(entry).beat - 1;
  // An entry on beat 4 of 4/4 gives 4 + 3 = 7 clicks with accent bits 0 and 4 (17); the cap can
  // cut the second bar short, and its accent is set only when that bar starts inside the cap.
  plan.beats = std::min(bar_beats + before, MAX_COUNT_IN_BEATS);
  plan.accents = 1u;
  if (before > 0 && bar_beats < MAX_COUNT_IN_BEATS) plan.accents |= 1u << bar_beats;
  if (p.count_in_bpm > 0) {
    plan.beat_secs = 60.0 / std::clamp(p.count_in_bpm, MIN_COUNT_IN_BPM, MAX_COUNT_IN_BPM);
  } else {
    const int percent = std::clamp(p.tempo_percent, MIN_PRACTICE_PERCENT, 100);
    // Scaled by 100/percent, so at 50% each click lasts twice the written beat.
    plan.beat_secs = tempo_at(entry) * rat_to_float(beat) * 100.0 / percent;
  }
  return plan;
}

namespace {

// The range's first note the soloist sounds; -1 for none.
int first_sounding_note() {
  for (int s = std::max(0, take.range.firstnote); s < score.num_solo; ++s)
    if (score.solo[s].sounding.num > 0) return s;
  return -1;
}

}  // namespace

COUNT_IN_PLAN range_count_in(const PRACTICE& p) {
  const int entry = first_sounding_note();
  if (!p.count_in || entry < 0 || orchestra_leads(take.range.start, entry)) return {};
  return count_in_plan(score.solo[entry].wholerat, p);
}

int64_t count_in_length(const COUNT_IN_PLAN& plan) {
  // Rounded per click, so every click is a whole number of samples: 7 clicks of 0.5 s at 48 kHz
  // give 168000.
  return plan.beats * static_cast<int64_t>(std::llround(plan.beat_secs * DEVICE_RATE));
}

bool loop_goes_on(const PRACTICE& p, int pass, const PERFORMANCE_END& ended) {
  // With passes 3, a loop goes on after passes 1 and 2 and stops after 3; passes 0 sets no limit
  // by count.
  return p.loop && (p.passes <= 0 || pass < p.passes) && ended.interrupted == NOT_INTERRUPTED && ended.kept &&
         ended.aligned;
}

void apply_practice(const PRACTICE& p, PERFORMANCE_REQUEST* request) {
  const COUNT_IN_PLAN plan = range_count_in(p);
  set_count_in(plan.beats, plan.beat_secs, plan.accents);
  request->start_rate = std::clamp(p.tempo_percent, MIN_PRACTICE_PERCENT, 100) / 100.0f;
}
