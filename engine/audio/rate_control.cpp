#include "engine/audio/rate_control.h"

#include <atomic>
#include <cmath>

#include "engine/audio/audio_state.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/core/log.h"
#include "engine/core/log_ring.h"
#include "engine/core/stop.h"
#include "engine/score/note_times.h"
#include "engine/score/score_model.h"
#include "engine/score/tempo.h"

RATE_CONTROL rate_control;

namespace {

// The orchestra stops this far before a note that waits.
constexpr float HOLD_LEAD_SECS = 0.1f;
// Within this of that stopping point the hold takes over from prediction.
constexpr float HOLD_RANGE_SECS = 0.3f;
constexpr float MAX_RATE = 3.0f;

void land_at(float orchestra_secs) {
  rate_control.landed_at = orchestra_secs;
  vocoder.orchestra_time.store(orchestra_secs, std::memory_order_relaxed);
}

float distance(RAT from, RAT to) { return rat_to_float(rat_sub(to, from)); }

// The note waits for the soloist (or lies beyond the range) and the orchestra
// is near where it must stop for it.
bool holding_for(const PLAY_POSITION& at) {
  const int accomp = at.cur_accomp;
  if (accomp >= score.num_accomp) return false;
  const bool waits = at.cur_note <= score.accomp[accomp].gate || accomp > rate_control.last_accomp;
  if (!waits) return false;
  const float stop_at = score.accomp[accomp].orchestra_time - HOLD_LEAD_SECS;
  return stop_at - vocoder.orchestra_time.load(std::memory_order_relaxed) < HOLD_RANGE_SECS;
}

// A rate in seconds: the orchestra glides exponentially to the stopping point
// (and back to it if it has passed), and the plain rule sustains the sound.
void apply_hold_rule(const PLAY_POSITION& at) {
  if (!holding_for(at)) return;
  rate_control.held_for = at.cur_accomp;
  vocoder.rate.store(score.accomp[at.cur_accomp].orchestra_time - HOLD_LEAD_SECS -
                         vocoder.orchestra_time.load(std::memory_order_relaxed),
                     std::memory_order_relaxed);
}

// The note the orchestra has just passed, with the output time at which it
// is heard: when the orchestra was exactly on it, and the vocoder's delay.
// A note a jump passed over was never on: it is heard from the landing.
void detect_played_note(int accomp, TICK* tick) {
  const float rate = vocoder.rate.load(std::memory_order_relaxed);
  if (accomp > rate_control.last_accomp || rate == 0) return;
  const ACCOMP_NOTE& note = score.accomp[accomp];
  const float position = vocoder.orchestra_time.load(std::memory_order_relaxed);
  const float past = position - note.orchestra_time;
  if (past < 0) return;
  // (A hold gliding back over the landing has played none of it either.)
  const float since_landing = position > rate_control.landed_at ? position - rate_control.landed_at : 0;
  const float heard_past = past < since_landing ? past : since_landing;
  const float played = output_time() - heard_past / rate + vocoder_delay_secs(rate);
  const float target = target_time_now(accomp);
  rt_log_line("detected %s at %f late by %f", note.name, played, played - target);
  if (accomp == rate_control.last_accomp) {
    rt_log_line("just played last note (%s)", note.name);
    vocoder.rate.store(1, std::memory_order_relaxed);
  }
  record_played_time(accomp, played);
  tick->played_accomp = accomp;
  tick->played_time = played;
}

}  // namespace

void apply_gain_rule(const PLAY_POSITION& at) {
  const PERFORMANCE_MODE mode = rate_control.mode;
  const bool performing = mode == LIVE_MODE || mode == SYNTH_MODE;
  if (performing && at.cur_note == rate_control.first_solo_note && !rate_control.orchestra_first)
    return;  // silent until the soloist has begun
  float& gain = vocoder.gain;
  // Waiting on the chord's onset there is nothing before it to fade in; but
  // not before prediction has set the orchestra going, or the frame standing
  // at the onset would sound at full level.
  const bool on_onset = performing && !rate_control.orchestra_first && rate_control.first_chord_whole;
  if (on_onset && gain == 0 && vocoder.rate.load(std::memory_order_relaxed) <= 0) return;
  const bool whole =
      on_onset || (rate_control.first_chord_whole && at.cur_accomp > rate_control.first_accomp);
  if (at.cur_accomp > rate_control.last_accomp)
    gain *= 0.95f;  // about 1 s to -20 dB
  else if (gain > 0.999f || whole)
    gain = 1;
  else
    gain += (1 - gain) * 0.05f;
}

void rate_control_reset() {
  rate_control.mode = LIVE_MODE;
  rate_control.last_accomp = -1;
  rate_control.first_accomp = 0;
  rate_control.first_solo_note = 0;
  rate_control.start_pos = RAT{};
  rate_control.orchestra_first = false;
  rate_control.first_chord_whole = false;
  rate_control.start_rate = 1;
  rate_control.progress = 0;
  rate_control.held_for = -1;
  rate_control.landed_at = 0;
  rate_control.awaiting_entry = false;
}

void set_accomp_range(RAT start_pos, RAT end_pos) {
  int first = 0;
  while (first < score.num_accomp && rat_cmp(score.accomp[first].wholerat, start_pos) < 0) ++first;
  if (first == score.num_accomp) stop_program("couldn't find starting pos");
  int last = first - 1;
  while (last + 1 < score.num_accomp && rat_cmp(score.accomp[last + 1].wholerat, end_pos) <= 0) ++last;
  rate_control.start_pos = start_pos;
  rate_control.first_accomp = first;
  rate_control.first_chord_whole = rat_cmp(score.accomp[first].wholerat, start_pos) == 0;
  rate_control.last_accomp = last;
}

namespace {

bool orchestra_leads_from(int32_t first_accomp, int32_t first_solo_note) {
  int solo = first_solo_note;
  while (solo < score.num_solo && score.solo[solo].sounding.num == 0) ++solo;
  if (solo >= score.num_solo) return true;
  const RAT accomp_pos = score.accomp[first_accomp].wholerat;
  return distance(accomp_pos, score.solo[solo].wholerat) * tempo_at(accomp_pos) > 1;
}

}  // namespace

bool orchestra_plays_first() { return orchestra_leads_from(rate_control.first_accomp, rate_control.first_solo_note); }

bool orchestra_leads(RAT start_pos, int32_t first_solo_note) {
  int first = 0;
  while (first < score.num_accomp && rat_cmp(score.accomp[first].wholerat, start_pos) < 0) ++first;
  if (first == score.num_accomp) return false;
  return orchestra_leads_from(first, first_solo_note);
}

float starting_position() {
  const int cur = rate_control.first_accomp;
  const RAT start = rate_control.start_pos;
  const float entry = score.accomp[cur].orchestra_time;
  const float before = cur > 0 ? score.accomp[cur - 1].orchestra_time : 0;
  if (entry - before > 20) {
    // A long orchestral rest: count back from the entry at the nominal tempo.
    const float pos = entry - distance(start, score.accomp[cur].wholerat) * tempo_at(start);
    return pos < before + 0.1f ? before + 0.1f : pos;
  }
  const int k = cur > 0 ? cur - 1 : 0;
  if (k + 1 >= score.num_accomp) return score.accomp[k].orchestra_time;
  const ACCOMP_NOTE& a = score.accomp[k];
  const ACCOMP_NOTE& b = score.accomp[k + 1];
  const float f = distance(a.wholerat, start) / distance(a.wholerat, b.wholerat);
  return f * b.orchestra_time + (1 - f) * a.orchestra_time;
}

void start_playback(PERFORMANCE_MODE mode, int32_t first_solo_note) {
  rate_control.mode = mode;
  rate_control.first_solo_note = first_solo_note;
  vocoder.gain = 0;
  orchestra_copy_reset(&audio.orchestra_copy);
  vocoder_clear_output();
  rate_control.orchestra_first = orchestra_plays_first();
  float time;
  float rate;
  if (rate_control.orchestra_first) {
    time = score.accomp[rate_control.first_accomp].orchestra_time - HOLD_LEAD_SECS;
    rate = rate_control.start_rate;
  } else {
    time = starting_position();
    rate = 0;  // waits for the soloist
  }
  if (time < 0) time = 0;
  land_at(time);
  vocoder.rate = rate;
  rate_control.held_for = -1;
  rate_control.awaiting_entry = !rate_control.orchestra_first;
  log_line("rate = %f", rate);
}

TICK playback_tick(const PLAY_POSITION& at) {
  apply_gain_rule(at);
  if (rate_control.mode != PHASE_VOCODER_MODE) apply_hold_rule(at);
  TICK tick;
  tick.hop = render_one_hop();
  detect_played_note(at.cur_accomp, &tick);
  return tick;
}

void set_rate_to_one() {
  rate_control.awaiting_entry = false;
  vocoder.rate.store(1, std::memory_order_relaxed);
}

namespace {

// Released late, the note sounds at once with its attack rather than being
// joined where it would be by now: the note the orchestra held for, or its
// first note while it waits silent for the soloist to begin, when the solo
// note that released it is not past it (a later one means the orchestra
// missed the soloist's entry, and it joins where the soloist is).
bool comes_in_with_soloist(const PLAY_POSITION& at, int accomp, float position) {
  const ACCOMP_NOTE& note = score.accomp[accomp];
  if (accomp == rate_control.held_for) return position < note.orchestra_time;
  if (!rate_control.awaiting_entry || position > note.orchestra_time) return false;
  const int released_by = at.cur_note - 1;
  return released_by >= 0 && released_by < score.num_solo &&
         rat_cmp(score.solo[released_by].wholerat, note.wholerat) <= 0;
}

}  // namespace

void set_rate(const PLAY_POSITION& at, float target_secs) {
  const int accomp = at.cur_accomp;
  if (rate_control.mode != ORACLE_MODE && holding_for(at)) {
    const int solo = at.cur_note;
    log_line("holding up on queing %s (cur_note = %s)", score.accomp[accomp].name,
             solo >= 0 && solo < score.num_solo ? score.solo[solo].name : "none");
    return;
  }
  if (accomp > rate_control.last_accomp) return;
  const ACCOMP_NOTE& note = score.accomp[accomp];
  if (!std::isfinite(target_secs)) return;  // set_rate_to_one is for that
  const bool comes_in = comes_in_with_soloist(at, accomp, vocoder.orchestra_time.load(std::memory_order_relaxed));
  rate_control.awaiting_entry = false;

  // The note is heard the vocoder's delay after the orchestra passes it:
  // (1 + 1 / rate) / 2 hops. So the orchestra aims half a hop of recording
  // past the note at half a hop before the target, and at whatever rate it
  // takes, the note is heard at the target.
  const float half_hop = 0.5f * HOP_SECS;
  const float now = output_time();
  const float position = vocoder.orchestra_time.load(std::memory_order_relaxed);
  const float t_real = target_secs - half_hop - now;
  const float t_orch = note.orchestra_time + half_hop - position;
  log_line("t_real = %f t_orch = %f ideal = %f next = %f", t_real, t_orch, target_secs, now);

  if (t_real < 0 && comes_in) {
    // As an ensemble comes in with the soloist, not joined halfway through
    // as a jump to where it would be would have it.
    log_line("coming in with the soloist on %s", note.name);
    land_at(note.orchestra_time);
    vocoder.rate.store(1, std::memory_order_relaxed);
    return;
  }
  if (t_real < 0) {
    // Already due: jump to where the orchestra would be had it sounded on time.
    const float jumped = note.orchestra_time + half_hop - t_real;
    log_line("resetting orch file pos to %f --- cur accomp = %s ideal next orch = %f next_frame_time = %f",
             jumped, note.name, target_secs, now);
    land_at(jumped);
    vocoder.rate.store(1, std::memory_order_relaxed);
    return;
  }
  float rate = t_orch / t_real;
  if (rate > 0) {
    if (rate > MAX_RATE) rate = MAX_RATE;
    log_line("cur_accomp = %d last_accomp = %d t_orch = %f t_real = %f mollified rate = %f", accomp,
             rate_control.last_accomp, t_orch, t_real, rate);
    vocoder.rate.store(rate, std::memory_order_relaxed);
    return;
  }
  // The orchestra has already passed the note: keep going as it is.
  log_line("tried to set bad rate (%f) t_orch = %f t_real = %f", rate, t_orch, t_real);
  log_line("next orch secs = %f file_pos_secs = %f", note.orchestra_time, position);
  log_line("cur_accomp = %s orch secs = %f file_pos_secs = %f", note.name, note.orchestra_time, position);
}
