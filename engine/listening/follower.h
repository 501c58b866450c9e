// Real-time: dp_step and detect_step allocate nothing, take no lock and touch
// no disk (they log).
//
// The score follower: token by token a pruned forward probability over the
// states of the score graph, and the online decision that the awaited solo
// note has begun. One instance, `follower`; its rings and the node pool are
// reused from performance to performance.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/listening/graph.h"
#include "engine/listening/hypotheses.h"
#include "engine/listening/onset_age.h"
#include "engine/score/rat.h"
#include "engine/score/score_model.h"

constexpr int LOOKBACK_TOKENS = 20;
constexpr int RING_LEN = LOOKBACK_TOKENS + 1;
constexpr int FOLLOW_BEAM = 250;
constexpr int MAX_CLOCK_TOKENS = 125000;
constexpr int64_t LIVE_LAST_TOKEN = 62499;    // 2000 s of input
constexpr double MAX_STD_SECS_DETECT = 0.05;  // an onset less certain is not heard
constexpr float GIVEN_UP_STD_SECS = 10.05f;
constexpr double READY_SHARE = 0.95;          // probability at or past the awaited note
constexpr double TRIGGER_READY_SHARE = 0.75;  // a trigger note is reported sooner
constexpr double FINISHED_SHARE = 0.95;       // probability in the end state
// A sharp onset is looked for once this much has reached the awaited note,
// and taken when more than SHARP_ONSET_SHARE lies within SHARP_ONSET_TOKENS
// of one lag (chosen on the corpus, every piece heard with models trained
// on the others).
constexpr double SHARP_READY_SHARE = 0.75;
constexpr double SHARP_ONSET_SHARE = 0.6;
constexpr int SHARP_ONSET_TOKENS = 2;
// A patient decision spread wide is heard when more than this share of
// what entered lies within SHARP_ONSET_TOKENS of its peak.
constexpr double HELD_PEAK_SHARE = 0.5;

// Where the tokens come from, and what a step does with them.
enum class FOLLOW_MODE : int {
  SYNTH = -2,  // a recorded take, paced by the clock
  ALIGN_FORWARD = -3,
  ALIGN_BACKWARD = -4,
  LIVE = -6,         // the recording thread's buffer
  DETECT_TEST = -8,  // a recorded take at full speed, nothing reported
};

struct FOLLOWER {
  FOLLOW_MODE mode = FOLLOW_MODE::DETECT_TEST;
  int64_t t = -1;  // the current token
  int first_note = 0;
  int last_note = -1;
  int awaited = 0;  // only moves forward
  int beam = FOLLOW_BEAM;
  RAT start_pos{0, 1};
  RAT end_pos{0, 1};

  std::atomic<bool> stop{false};     // read by the recording thread and the loops
  bool end = false;                  // the take is read, or the last note was heard live
  bool lost = false;                 // probability vanished (alignment)
  int32_t input_latency_48k = 0;     // samples, as the device layer last measured
  int64_t last_token = -1;           // the take's last token (synthetic, test)
  int64_t live_tokens = 0;           // the take's length when live following ended
  // Only cues reach prediction. The window sets it while the recording
  // thread reads it, so it is atomic (relaxed: it orders nothing else).
  std::atomic<bool> dont_follow_soloist{false};

  // The accompaniment: its range, when each note was played in the take
  // (test mode and alignment), and in live and synthetic following the
  // player's next note not yet sounded. A performance hands that note to
  // every step (and so publishes the played times of the notes before it).
  int first_accomp = 0;
  int last_accomp = -1;
  float accomp_secs[MAX_ACCOMP_NOTES] = {};
  bool accomp_plays = false;  // false: nothing plays, nothing to wait for
  int32_t accomp_next = 0;
  ACCOMP_ONSETS onsets;

  // The solo notes heard for prediction, in order (a live or synthetic
  // performance): the performance enters them after each step.
  int num_heard = 0;
  int heard_note[MAX_SOLO_NOTES] = {};
  float heard_secs[MAX_SOLO_NOTES] = {};  // onsets on the output time line

  float read_clock[MAX_CLOCK_TOKENS] = {};    // when each token was read
  float finish_clock[MAX_CLOCK_TOKENS] = {};  // when its step finished

  HYP_LIST forward[RING_LEN];  // ring by lag: pairs (state, origin) of token t - k
  HYP_LIST kernel[RING_LEN];   // ring by lag: (from, to) with a(from -> to) L(to)
  HYP_LIST back[RING_LEN];     // the lookback's lists, by lag
  int head = 0;                // ring slot of lag 0

  // Scratch of one step: where each hypothesis's arcs start in the kernel,
  // and a forward list spread out by state.
  int32_t kernel_first[MAX_LIST_HYPS + 1] = {};
  float prob_of_state[MAX_GNODES] = {};
};

extern FOLLOWER follower;

inline HYP_LIST& forward_list(int lag) {
  return follower.forward[(follower.head + lag) % RING_LEN];
}
inline HYP_LIST& kernel_list(int lag) { return follower.kernel[(follower.head + lag) % RING_LEN]; }

// Empties every list and frees the pool (tests, and before the first use).
void follower_reset();

// The range of solo notes to follow: the first at or after `start` that is
// not a marked rest (pitch 120 or 124), the last at or before `end`; and
// the accompaniment notes between the two positions.
void set_dp_range(RAT start, RAT end);

// Starts a performance or a test: the graph of the range must be built.
void init_follower(FOLLOW_MODE mode);

// Starts a performance's following (LIVE or SYNTH): the orchestra plays, so
// the follower waits for it; a synthetic soloist ends at `last_token`.
void init_performance_follower(FOLLOW_MODE mode, int64_t last_token);

// What the device layer measured between the soloist's sound and its samples.
void set_follower_input_latency(int32_t samples_48k);

// Only cues reach prediction; any thread, at any time.
void set_follower_cues_only(bool on);

// The accompaniment as the take recorded it: every played time from the
// take's ".acc", 0 where it names none (or has none). False when the take
// has no ".acc"; the notes it names go to first_named ... last_named.
// Not real-time.
bool load_take_accomp(int* first_named, int* last_named);

// One token in SYNTH or LIVE mode; the caller then reads `follower.stop`.
// `accomp_next`: the orchestra's next note not yet sounded (its acquire load
// published the played times of the notes before it).
void dp_step(int32_t accomp_next);
// t = t + 1 and, in SYNTH mode, wait for the clock to reach the token's end.
void readtoken();

// One token of the detection: 1 when the soloist is finished.
int detect_step();

// Runs the detection test mode over the loaded take to its last token,
// with the accompaniment times of the current take's ".acc".
void follow_take();

// What the follower did, to the log; the test mode compares the online
// onsets with the aligned ones.
void log_follow_statistics();
