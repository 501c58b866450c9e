/*
 * Holds the one follower and sets up each run of it. set_dp_range picks the solo and accompaniment
 * notes between two score positions. init_follower relies on that range and on the built graph to
 * clear detections, set up the accompaniment onsets and seed the forward ring.
 * init_performance_follower adds the orchestra's part after that, and load_take_accomp copies a
 * take's played times into accomp_secs.
 */
#include "engine/listening/follower.h"

#include "engine/core/stop.h"
#include "engine/listening/graph.h"
#include "engine/score/note_times.h"
#include "engine/takes/accomp_files.h"

FOLLOWER follower;

namespace {

// Only the counts are cleared, and lag 0 goes back to ring slot 0.
void empty_lists() {
  for (int k = 0; k < RING_LEN; ++k) {
    follower.forward[k].count = 0;
    follower.kernel[k].count = 0;
    follower.back[k].count = 0;
  }
  follower.head = 0;
}

}  // namespace

void follower_reset() {
  reset_hyp_pool();
  empty_lists();
  follower.accomp_plays = false;
  follower.num_heard = 0;
}

void set_dp_range(RAT start, RAT end) {
  int first = 0;
  // Skips notes before start and marked rests: a pitch-120 note at start is passed over, so the
  // range begins with the note after it.
  while (first < score.num_solo &&
         (rat_cmp(score.solo[first].wholerat, start) < 0 || score.solo[first].pitch == 120 ||
          score.solo[first].pitch == 124))
    ++first;
  if (first >= score.num_solo) stop_program("out of range in set_dp_range\n");
  int last = score.num_solo - 1;
  while (last >= 0 && rat_cmp(score.solo[last].wholerat, end) > 0) --last;
  follower.first_note = first;
  follower.last_note = last;
  follower.start_pos = start;
  follower.end_pos = end;
  int a = 0;
  while (a < score.num_accomp && rat_cmp(score.accomp[a].wholerat, start) < 0) ++a;
  follower.first_accomp = a;
  a = score.num_accomp - 1;
  while (a >= 0 && rat_cmp(score.accomp[a].wholerat, end) > 0) --a;
  follower.last_accomp = a;
}

void init_follower(FOLLOW_MODE mode) {
  follower_reset();
  follower.mode = mode;
  follower.stop = false;
  follower.end = false;
  follower.lost = false;
  follower.input_latency_48k = 0;
  follower.beam = FOLLOW_BEAM;
  follower.awaited = follower.first_note;
  follower.t = -1;
  follower.live_tokens = 0;
  for (int n = follower.first_note; n <= follower.last_note; ++n)
    record_solo_detection(n, SOLO_DETECTION{});
  follower.num_heard = 0;
  ACCOMP_ONSETS& o = follower.onsets;
  o.onset_secs = follower.accomp_secs;
  o.range_first = follower.first_accomp;
  o.range_last = follower.last_accomp;
  o.live = mode == FOLLOW_MODE::LIVE || mode == FOLLOW_MODE::SYNTH;
  o.current = o.range_first;
  // The lag-0 forward list starts with the graph's start state as both state and origin, holding
  // probability 1.
  add_hyp(&forward_list(0), graph.start, graph.start, 1.0f);
}

void init_performance_follower(FOLLOW_MODE mode, int64_t last_token) {
  init_follower(mode);
  follower.accomp_plays = true;
  follower.last_token = last_token;
}

void set_follower_input_latency(int32_t samples_48k) { follower.input_latency_48k = samples_48k; }

void set_follower_cues_only(bool on) { follower.dont_follow_soloist.store(on, std::memory_order_relaxed); }

bool load_take_accomp(int* first_named, int* last_named) {
  forget_played_times(0);
  *first_named = 0;
  *last_named = -1;
  bool found = read_accomp_times(first_named, last_named) == 1;
  // The played times are copied into accomp_secs even when read_accomp_times does not return 1.
  for (int a = 0; a < score.num_accomp; ++a) follower.accomp_secs[a] = score.accomp[a].played_time;
  return found;
}
