/*
 * Stores parse and performance times into the notes of writable_score, with one setter for each
 * group of fields; the reset loops set one field across every solo or accompaniment note. No
 * setter checks its index against num_solo or num_accomp, so callers must pass one in range.
 */
#include "engine/score/note_times.h"

#include <atomic>

#include "engine/score/writable_score.h"

void place_solo_note(int k, int32_t frame, float onset_frame, float onset_secs) {
  SOLO_NOTE& note = writable_score.solo[k];
  note.frame = frame;
  note.onset_frame = onset_frame;
  note.onset_secs = onset_secs;
}

void unplace_solo_notes() {
  for (int k = 0; k < writable_score.num_solo; ++k) writable_score.solo[k].frame = 0;
}

void fix_solo_note(int k, int32_t fixed) { writable_score.solo[k].fixed = fixed; }

void unfix_solo_notes() {
  for (int k = 0; k < writable_score.num_solo; ++k) writable_score.solo[k].fixed = 0;
}

void record_solo_detection(int n, const SOLO_DETECTION& d) {
  SOLO_NOTE& note = writable_score.solo[n];
  note.heard = d.heard;
  note.online_onset_tokens = d.onset_tokens;
  note.online_onset_secs = d.onset_secs;
  note.detect_lag = d.lag;
  note.detect_token = d.token;
  note.detect_clock = d.clock;
  note.onset_std_secs = d.std_secs;
}

void place_accomp_note(int a, float orchestra_secs, int32_t flag) {
  writable_score.accomp[a].orchestra_time = orchestra_secs;
  writable_score.accomp[a].orchestra_flag = flag;
}

void forget_played_times(float unset) {
  for (int a = 0; a < writable_score.num_accomp; ++a) writable_score.accomp[a].played_time = unset;
}

void record_played_time(int a, float secs) { writable_score.accomp[a].played_time = secs; }

void set_target_time(int a, float secs) {
  // atomic_ref makes the access to the plain float field atomic, so the reader never sees a torn
  // value; relaxed order gives no ordering with any other field of the note.
  std::atomic_ref<float>(writable_score.accomp[a].target_time).store(secs, std::memory_order_relaxed);
}

float target_time_now(int a) {
  return std::atomic_ref<float>(writable_score.accomp[a].target_time).load(std::memory_order_relaxed);
}
