#include "engine/listening/note_report.h"

#include <limits>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/listening/attack.h"
#include "engine/listening/follower.h"
#include "engine/listening/graph.h"
#include "engine/listening/tokens.h"
#include "engine/score/note_times.h"

double onset_samples(int64_t t, int lag, bool live, int32_t latency_48k) {
  double samples = static_cast<double>(t - lag) * FRAME_SAMPLES;
  if (live) samples -= latency_48k * static_cast<double>(ANALYSIS_RATE) / 48000.0;
  return samples;
}

namespace {

bool paced() { return follower.mode == FOLLOW_MODE::LIVE || follower.mode == FOLLOW_MODE::SYNTH; }

// The time of the detection: the clock when following a soloist, else the
// end of the token's samples (the test mode runs faster than time).
float detection_clock(int64_t t) {
  return paced() ? now() : static_cast<float>(frames_to_secs(static_cast<double>(t + 1)));
}

bool accompaniment_finished() { return follower.accomp_plays && follower.accomp_next > follower.last_accomp; }

// Every note once at most per take, so the list cannot overflow.
void heard_for_prediction(int solo_index, float onset_secs) {
  if (follower.num_heard >= MAX_SOLO_NOTES) return;
  follower.heard_note[follower.num_heard] = solo_index;
  follower.heard_secs[follower.num_heard] = onset_secs;
  ++follower.num_heard;
}

}  // namespace

void report_note(int lag, bool accurate, float std_secs) {
  const int64_t t = follower.t;
  const int n = follower.awaited;
  const SOLO_NOTE& note = score.solo[n];
  const bool live = follower.mode == FOLLOW_MODE::LIVE;
  double samples = onset_samples(t, lag, live, follower.input_latency_48k);
  // The note began somewhere in the token where it was decided: its middle is
  // the best time (the token's start came out 15 ms early, median, on the
  // corpus, and drew the orchestra early with it).
  double onset = (samples + FRAME_SAMPLES / 2.0) / ANALYSIS_RATE;
  if (lag < LOOKBACK_TOKENS) {
    // Then where its pitch speaks, as far as it has been heard: on the
    // signal's own time line, before the input latency is taken off.
    const double latency = onset_samples(t, lag, false, 0) - samples;
    const double heard_to = static_cast<double>((t + 1) * FRAME_SAMPLES - FRAME_SAMPLES / 2);
    const int previous = n > 0 ? note_pitch(n - 1) : REST_PITCH;
    onset = refine_attack_secs(onset + latency / ANALYSIS_RATE, heard_to / ANALYSIS_RATE, note_pitch(n),
                               previous) -
            latency / ANALYSIS_RATE;
  }
  float onset_secs = static_cast<float>(onset);
  float clock = detection_clock(t);

  bool heard = accurate || note.cue == 1 || note.cue == 2;
  SOLO_DETECTION d;
  d.heard = heard ? 1 : 0;
  d.onset_tokens = lag == LOOKBACK_TOKENS ? std::numeric_limits<float>::infinity()
                                          : static_cast<float>(samples / FRAME_SAMPLES);
  d.onset_secs = onset_secs;
  d.lag = lag;
  d.token = static_cast<int32_t>(t);
  d.clock = clock;
  d.std_secs = std_secs;
  record_solo_detection(n, d);

  follower.awaited = n + 1;
  if (live && follower.awaited > follower.last_note) {
    log_line("just recognized last solo note\n");
    follower.end = true;
    follower.live_tokens = t;
  }
  if (heard) {
    log_line("heard note %d (%s) at %f (%d) (now = %f) lag = %d frames     late = %f\n", n,
             note.name, onset_secs, static_cast<int>(samples / FRAME_SAMPLES), clock, lag,
             clock - onset_secs);
    if (follower.mode == FOLLOW_MODE::DETECT_TEST || accompaniment_finished()) return;
    if (follower.dont_follow_soloist.load(std::memory_order_relaxed) && note.cue == 0) return;
    heard_for_prediction(n, onset_secs);
  } else {
    log_line("missed note %d (%s) at %f (now = %f) lag = %d frames  std_err = %f\n", n, note.name,
             onset_secs, clock, lag, std_secs);
  }
}
