// The follower's token loop: dp_step for live and synthetic following, and
// the detection test mode that replays a take at full speed.
#include <chrono>
#include <thread>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/listening/features.h"
#include "engine/listening/follower.h"
#include "engine/listening/onset_age.h"
#include "engine/listening/signals.h"
#include "engine/listening/state_likelihood.h"
#include "engine/listening/tokens.h"

namespace {

// In live following with the accompaniment playing, the onset record's current index is set to
// accomp_next before the onset age is taken.
void listen_to_token(int64_t t) {
  token_features(t);
  if (follower.onsets.live && follower.accomp_plays) follower.onsets.current = follower.accomp_next;
  new_token_likelihoods(accomp_onset_age(t, follower.onsets));
}

// With no accompaniment playing, every event counts as played; done also needs more than 3 s past
// the last onset's played time, so a last onset at 60 s finishes only after 63 s of tokens.
bool accompaniment_done() {
  int played = follower.accomp_plays ? follower.accomp_next : follower.last_accomp + 1;
  bool passed = played > follower.last_accomp || played >= score.num_accomp;
  double last_onset =
      follower.last_accomp >= 0 ? score.accomp[follower.last_accomp].played_time : 0.0;
  return passed && frames_to_secs(static_cast<double>(follower.t)) > last_onset + 3;
}

}  // namespace

void readtoken() {
  if (follower.mode != FOLLOW_MODE::SYNTH && follower.mode != FOLLOW_MODE::LIVE) {
    log_line("illegal mode in readtoken()\n");
    return;
  }
  int64_t t = ++follower.t;
  // Sleeps in 1 ms steps until token t's end time, t + 1 frames, has passed.
  if (follower.mode == FOLLOW_MODE::SYNTH) {
    // The synthetic soloist plays in real time: wait for the token's samples.
    double due = frames_to_secs(static_cast<double>(t + 1));
    while (now() < due) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (t == follower.last_token) follower.end = true;
  }
  // Clock stamps are kept only for the first MAX_CLOCK_TOKENS tokens.
  if (t < MAX_CLOCK_TOKENS) follower.read_clock[t] = now();
}

void dp_step(int32_t accomp_next) {
  follower.accomp_next = accomp_next;
  if (follower.mode != FOLLOW_MODE::SYNTH && follower.mode != FOLLOW_MODE::LIVE) {
    // In any other mode readtoken logs and returns without advancing the token.
    readtoken();  // says why nothing happens
    return;
  }
  readtoken();
  const int64_t t = follower.t;
  listen_to_token(t);
  // detect_step returns 1 once the soloist's part is finished.
  int finished_soloist = detect_step();

  // Live following ends at LIVE_LAST_TOKEN, or when the soloist is finished and the accompaniment
  // is done.
  bool finished = follower.mode == FOLLOW_MODE::SYNTH
                      ? t == follower.last_token
                      : t == LIVE_LAST_TOKEN || (finished_soloist == 1 && accompaniment_done());
  if (finished) {
    log_line("dp finished\n");
    if (follower.mode == FOLLOW_MODE::SYNTH) {
      log_line("finishing synth mode \n");
      follower.stop = true;
      log_follow_statistics();
    } else {
      follower.live_tokens = t;
      follower.stop = true;
    }
    return;
  }
  // Not reached on the finishing token, so it gets no finish stamp.
  if (t < MAX_CLOCK_TOKENS) follower.finish_clock[t] = now();
}

void follow_take() {
  int first_named, last_named;
  load_take_accomp(&first_named, &last_named);
  init_follower(FOLLOW_MODE::DETECT_TEST);
  // The take's whole frames: the loop runs every token after the one init_follower left, up to
  // this last one, at full speed.
  follower.last_token = listening_signals.num_samples / FRAME_SAMPLES - 1;
  set_feature_replay(false);
  while (follower.t < follower.last_token) {
    int64_t t = ++follower.t;
    listen_to_token(t);
    detect_step();
  }
  follower.end = true;
  follower.stop = true;
  log_follow_statistics();
}
