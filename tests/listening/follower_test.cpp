// The score follower: its capacities, the rules that decide when a note is
// heard, the report with its latency correction, and following a rendered
// take whose onsets are known exactly.
#include "engine/listening/follower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/listening/alignment.h"
#include "engine/listening/detection_rule.h"
#include "engine/listening/features.h"
#include "engine/listening/graph.h"
#include "engine/listening/hypotheses.h"
#include "engine/listening/length_model.h"
#include "engine/listening/model_files.h"
#include "engine/listening/note_report.h"
#include "engine/listening/signals.h"
#include "engine/listening/state_likelihood.h"
#include "engine/listening/templates.h"
#include "engine/listening/tokens.h"
#include "engine/measure/statistics.h"
#include "engine/score/score_model.h"
#include "engine/score/writable_score.h"
#include "engine/takes/take_state.h"
#include "tests/listening/listening_fixture.h"
#include "tests/listening/rendered_take.h"
#include "tests/support/test_support.h"

namespace {

class Follower : public ::testing::Test {
 protected:
  void SetUp() override {
    listening_setup();
    follower_reset();
    for (int p : {60, 64, 67, 72}) add_test_note({p}, 12, 3);
    build_templates();
    set_dp_range(score.solo[0].wholerat, score.solo[3].wholerat);
    build_graph(0, 3);
  }
  void TearDown() override {
    follower.accomp_plays = false;
    set_follower_cues_only(false);
  }

  // A state of note n (its first one: position 0).
  int32_t state_of(int n) {
    for (int32_t id = 0; id < graph.num_states; ++id)
      if (graph_state(id).note == n && graph_state(id).position == 0) return id;
    return NO_STATE;
  }
};

TEST_F(Follower, PoolAndListsStopWhenFull) {
  HYP_LIST list;
  EXPECT_EQ(stop_message([&] {
              for (int i = 0; i <= MAX_LIST_HYPS; ++i) add_hyp(&list, graph.start, graph.start, 1);
            }),
            "list full\n");
  clear_list(&list);
  EXPECT_EQ(stop_message([] { free_hyp(0); }), "problem in free_node()\n");
  EXPECT_EQ(stop_message([] {
              for (int i = 0; i <= MAX_HYP_NODES; ++i) alloc_hyp();
            }),
            "out of nodes in dp.c\n");
  reset_hyp_pool();
  // The alignment's own add keeps the most probable when its list is full.
  for (int i = 0; i < MAX_LIST_HYPS; ++i) ASSERT_TRUE(try_add_hyp(&list, i, i, 0.5f));
  log_capture_begin();
  bool warned = false;
  add_keeping_best(&list, MAX_LIST_HYPS, 0.9f, &warned);
  add_keeping_best(&list, MAX_LIST_HYPS + 1, 0.1f, &warned);
  std::string log = log_capture_text();
  log_capture_end();
  EXPECT_NE(log.find("check addlist"), std::string::npos);
  ASSERT_EQ(list.count, MAX_LIST_HYPS);
  int strong = 0, weak = 0;
  for (int i = 0; i < list.count; ++i) {
    strong += list_hyp(list, i).state == MAX_LIST_HYPS;
    weak += list_hyp(list, i).state == MAX_LIST_HYPS + 1;
  }
  EXPECT_EQ(strong, 1);
  EXPECT_EQ(weak, 0);
  clear_list(&list);
}

TEST_F(Follower, RangeSkipsMarkedRestsAndRefusesAnEmptyOne) {
  writable_score.solo[0].pitch = 124;
  set_dp_range(score.solo[0].wholerat, score.solo[2].wholerat);
  EXPECT_EQ(follower.first_note, 1);
  EXPECT_EQ(follower.last_note, 2);
  EXPECT_EQ(stop_message([] { set_dp_range(rat_make(9, 1), rat_make(10, 1)); }),
            "out of range in set_dp_range\n");
}

TEST_F(Follower, LooksBackOnlyOnceEnoughProbabilityReachedTheNote) {
  struct Case {
    float share;  // at the awaited note, the rest before it
    int trigger;
    bool ready;
  };
  const Case cases[] = {
      {0.96f, 0, true}, {0.95f, 0, false}, {0.80f, 0, false},
      {0.80f, 1, true}, {0.75f, 1, false}, {0.70f, 1, false},
  };
  for (const Case& c : cases) {
    HYP_LIST list;
    add_hyp(&list, state_of(0), graph.start, 1 - c.share);
    add_hyp(&list, state_of(1), graph.start, c.share);
    writable_score.solo[1].trigger = c.trigger;
    EXPECT_EQ(ready_to_decide(list, 1), c.ready) << c.share << " trigger " << c.trigger;
    clear_list(&list);
  }
}

TEST_F(Follower, DecidesTheOnsetOnceNoLaterLagCanOvertakeIt) {
  struct Case {
    std::vector<double> entered;  // by lag
    bool decided;
    int lag;
    double std_secs;
    bool accurate;
  };
  const Case cases[] = {
      {{0.3, 0.3}, false, 0, 0, false},  // 0.4 is still to come
      {{0.1, 0.7}, true, 1, frames_to_secs(std::sqrt(0.109375)), true},
      {{0.4, 0.4}, true, 0, 0.016, true},  // equal maxima: the smaller lag (the later token)
      {{0.5, 0, 0, 0, 0.5}, true, 0, 0.064, false},  // half far off: no peak to hear
      // Most of it at one peak, a little far off (a held note's bow change):
      // heard, with the spread near the peak.
      {{0.02, 0.1, 0.6, 0.1, 0, 0, 0, 0, 0.15}, true, 2,
       frames_to_secs(std::sqrt(3.4 / 0.82 - (1.6 / 0.82) * (1.6 / 0.82))), true},
      {{0, 0, 0}, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    ONSET_DECISION d = decide_onset(c.entered.data(), static_cast<int>(c.entered.size()));
    SCOPED_TRACE(::testing::PrintToString(c.entered));
    EXPECT_EQ(d.decided, c.decided);
    if (!c.decided) continue;
    EXPECT_EQ(d.lag, c.lag);
    EXPECT_NEAR(d.std_secs, c.std_secs, 1e-12);
    EXPECT_EQ(d.accurate, c.accurate);
  }
  // The limit itself is not accurate enough.
  EXPECT_FALSE(accurate_onset(0.05));
  EXPECT_TRUE(accurate_onset(std::nextafter(0.05, 0.0)));
}

TEST_F(Follower, TakesASharpConfidentOnsetAtOnce) {
  struct Case {
    std::vector<double> entered;  // by lag
    bool decided;
    int lag;
  };
  // Much of the probability has not entered yet, so the patient rule waits
  // for all of these; the sharp one needs more than 0.6 within two tokens
  // of the peak, and the two tokens before the peak looked at.
  const Case cases[] = {
      {{0, 0.15, 0.34, 0.15, 0, 0}, true, 2},  // re-struck at one token
      {{0, 0.2, 0.2, 0.25, 0, 0}, true, 3},    // over three tokens
      {{0, 0.04, 0.5, 0.04, 0, 0}, false, 0},  // not confident
      {{0.2, 0, 0, 0.2, 0, 0, 0.25, 0, 0, 0}, false, 0},  // as much, spread wide
      {{0, 0.1, 0.6, 0.1}, false, 0},  // the tokens before the peak still to come
      {{0, 0, 0, 0}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.entered));
    const int lags = static_cast<int>(c.entered.size());
    ONSET_DECISION d = decide_sharp_onset(c.entered.data(), lags);
    EXPECT_EQ(d.decided, c.decided);
    if (!d.decided) continue;
    EXPECT_FALSE(decide_onset(c.entered.data(), lags).decided) << "the patient rule would wait";
    EXPECT_EQ(d.lag, c.lag);
    EXPECT_TRUE(d.accurate);
  }
}

TEST_F(Follower, ReportsHeardNotesAndMovesThemByTheInputLatency) {
  struct Case {
    FOLLOW_MODE mode;
    int cue;
    int lag;
    bool accurate;
    bool dont_follow;
    int heard;
    double onset_samples;  // 8 kHz
    bool observed;
  };
  const double latency_8k = 2048 * 8000.0 / 48000.0;  // 341.33 samples, 42.7 ms
  const Case cases[] = {
      {FOLLOW_MODE::LIVE, 0, 2, true, false, 1, 98 * 256 - latency_8k, true},
      {FOLLOW_MODE::SYNTH, 0, 2, true, false, 1, 98 * 256, true},
      {FOLLOW_MODE::DETECT_TEST, 0, 2, true, false, 1, 98 * 256, false},
      {FOLLOW_MODE::SYNTH, 0, 5, false, false, 0, 95 * 256, false},
      {FOLLOW_MODE::SYNTH, 1, 5, false, false, 1, 95 * 256, true},  // a cue is always heard
      {FOLLOW_MODE::SYNTH, 2, LOOKBACK_TOKENS, false, false, 1, 80 * 256, true},
      {FOLLOW_MODE::SYNTH, 0, 2, true, true, 1, 98 * 256, false},  // only cues reach prediction
      {FOLLOW_MODE::SYNTH, 1, 2, true, true, 1, 98 * 256, true},
  };
  set_listening_signals(nullptr, nullptr, 0);  // silence: no attack moves the onset
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "mode " << static_cast<int>(c.mode) << " cue " << c.cue << " lag " << c.lag);
    init_follower(c.mode);
    set_follower_input_latency(2048);
    set_follower_cues_only(c.dont_follow);
    follower.t = 100;
    follower.awaited = 1;
    writable_score.solo[1].cue = c.cue;
    report_note(c.lag, c.accurate, c.accurate ? 0.01f : GIVEN_UP_STD_SECS);
    const SOLO_NOTE& note = score.solo[1];
    EXPECT_EQ(note.heard, c.heard);
    // In seconds the middle of the token the note began in.
    EXPECT_NEAR(note.online_onset_secs, (c.onset_samples + 128) / 8000, 1e-6);
    if (c.lag == LOOKBACK_TOKENS)
      EXPECT_TRUE(std::isinf(note.online_onset_tokens));
    else
      EXPECT_NEAR(note.online_onset_tokens, c.onset_samples / 256, 1e-4);
    EXPECT_EQ(note.detect_lag, c.lag);
    EXPECT_EQ(note.detect_token, 100);
    EXPECT_EQ(follower.awaited, 2);
    ASSERT_EQ(follower.num_heard, c.observed ? 1 : 0);
    if (c.observed) {
      EXPECT_EQ(follower.heard_note[0], 1);
      EXPECT_NEAR(follower.heard_secs[0], (c.onset_samples + 128) / 8000, 1e-6);
    }
  }
  EXPECT_NEAR(onset_samples(100, 2, true, 2048) / 8000, 98 * 0.032 - 0.0426667, 1e-6);
}

TEST_F(Follower, ReportsASoftAttackWhereItsPitchSpeaksAsFarAsItWasHeard) {
  // Note 1's pitch rises from -40 dB at 3.14 s by 0.5 dB a millisecond; the
  // follower decides at token 100, two tokens after the one it began in
  // (middle 3.152 s), having heard to 3.216 s (the last window's middle).
  // There it stands at -2 dB: within 10 dB from 3.196 s on.
  const double f0 = 440 * std::pow(2.0, (note_pitch(1) - 69) / 12.0);
  std::vector<int16_t> s(4 * 8000, 0);
  for (size_t k = 3140 * 8; k < s.size(); ++k) {
    double t = k / 8000.0;
    double a = 3000 * std::pow(10, std::min(0.0, -40 + 500 * (t - 3.14)) / 20);
    s[k] = static_cast<int16_t>(std::lround(a * (std::sin(2 * M_PI * f0 * t) + std::sin(4 * M_PI * f0 * t))));
  }
  set_listening_signals(s.data(), nullptr, static_cast<int64_t>(s.size()));
  const double latency = 2048 / 48000.0;
  for (FOLLOW_MODE mode : {FOLLOW_MODE::SYNTH, FOLLOW_MODE::LIVE}) {
    init_follower(mode);
    set_follower_input_latency(2048);
    follower.t = 100;
    follower.awaited = 1;
    report_note(2, true, 0.01f);
    const double shift = mode == FOLLOW_MODE::LIVE ? latency : 0;
    EXPECT_NEAR(score.solo[1].online_onset_secs, 3.196 - shift, 0.008) << static_cast<int>(mode);
    EXPECT_NEAR(score.solo[1].online_onset_tokens, (98 * 256 - shift * 8000) / 256, 1e-4) << "its token";
  }
  set_listening_signals(nullptr, nullptr, 0);
}

TEST_F(Follower, AGateHoldsItsNoteUntilItsAccompanimentNoteHasSounded) {
  // Live: the soloist has played note 1 early, before accompaniment note 3.
  writable_score.num_accomp = 4;
  writable_score.solo[1].gate = 3;
  init_performance_follower(FOLLOW_MODE::LIVE, -1);
  follower.accomp_next = 2;
  follower.t = 40;
  HYP_LIST& previous = forward_list(0);
  clear_list(&previous);
  // Everything sits on the last state before note 1.
  const gnode& entry = graph_state(state_of(1));
  add_hyp(&previous, entry.prev[0].state, graph.start, 1.0f);
  auto tone = render_tone(330, 3.0, 6000, 5);
  set_listening_signals(tone.data(), nullptr, static_cast<int64_t>(tone.size()));
  for (int step = 0; step < 3; ++step) {
    if (step == 2) follower.accomp_next = 4;  // the gate's note has sounded
    ++follower.t;
    token_features(follower.t);
    new_token_likelihoods(100);
    detect_step();
    double in_note = 0;
    const HYP_LIST& current = forward_list(0);
    for (int i = 0; i < current.count; ++i)
      if (graph_state(list_hyp(current, i).state).note == 1) in_note += list_hyp(current, i).prob;
    if (step < 2)
      EXPECT_EQ(in_note, 0.0) << "step " << step;
    else
      EXPECT_GT(in_note, 0.0);
    // Even when every path is held, the soloist is still somewhere.
    EXPECT_NEAR(list_sum(current), 1.0, 1e-5) << "step " << step;
  }
  writable_score.num_accomp = 0;
}

TEST_F(Follower, StepsReadTokensOnlyWhenFollowingAndLiveFollowingEndsInTime) {
  auto tone = render_tone(330, 1.0, 6000, 5);
  set_listening_signals(tone.data(), nullptr, static_cast<int64_t>(tone.size()));
  struct Case {
    FOLLOW_MODE mode;
    int64_t t_before;
    int64_t t_after;
    bool stop;
    const char* logs;  // nullptr: the step complains of nothing
  };
  const Case cases[] = {
      {FOLLOW_MODE::DETECT_TEST, 7, 7, false, "illegal mode in readtoken()"},
      {FOLLOW_MODE::ALIGN_FORWARD, 7, 7, false, "illegal mode in readtoken()"},
      {FOLLOW_MODE::LIVE, 7, 8, false, nullptr},
      {FOLLOW_MODE::LIVE, LIVE_LAST_TOKEN - 1, LIVE_LAST_TOKEN, true, "dp finished"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    init_follower(c.mode);
    follower.t = c.t_before;
    log_capture_begin();
    dp_step(0);
    std::string log = log_capture_text();
    log_capture_end();
    EXPECT_EQ(follower.t, c.t_after);
    EXPECT_EQ(follower.stop.load(), c.stop);
    if (c.logs) {
      EXPECT_NE(log.find(c.logs), std::string::npos) << log;
    } else {
      EXPECT_EQ(log.find("illegal mode"), std::string::npos) << log;
      EXPECT_EQ(log.find("dp finished"), std::string::npos) << log;
    }
  }
}

// The detection test mode over a rendered take. Without trained feature
// models only the spectrum tells notes apart, so a note that repeats the
// pitch before it has nothing to mark its onset; every change of pitch
// must be heard within 100 ms of its true onset, soon after it begins.
TEST(FollowerOnARenderedTake, HearsEveryChangeOfPitchSoonAfterItBegins) {
  listening_setup();
  follower_reset();
  TempDataRoot root;
  settings.accomp_on_speakers = 0;
  RenderedTake take = load_rendered_take();
  ASSERT_FALSE(take.notes.empty());
  ASSERT_TRUE(select_player_piece("default", "chorale"));
  ASSERT_TRUE(select_take("chorale.000"));
  set_dp_range(score.solo[0].wholerat, score.solo[score.num_solo - 1].wholerat);
  build_graph(follower.first_note, follower.last_note);
  follow_take();
  settings.accomp_on_speakers = 1;

  int changes = 0, within = 0;
  std::vector<double> delays;
  for (size_t k = 0; k < take.notes.size(); ++k) {
    int n = take.notes[k];
    if (k > 0 && score.solo[n].sounding.pitch[0] == score.solo[take.notes[k - 1]].sounding.pitch[0])
      continue;
    ++changes;
    const SOLO_NOTE& note = score.solo[n];
    if (!note.heard || std::fabs(note.online_onset_secs - take.onset_secs[k]) > 0.1) continue;
    ++within;
    delays.push_back(note.detect_clock - take.onset_secs[k]);
  }
  EXPECT_GE(within, 0.9 * changes) << within << " of " << changes;
  ASSERT_FALSE(delays.empty());
  EXPECT_LE(percentile(delays, 0.5), 0.1) << "median detection delay";
  EXPECT_EQ(follower.awaited, follower.last_note + 1) << "every note was decided";
}

// A bowed tone: five harmonics, each note's attack rising over 20 ms from
// the bow change before it (40 ms down to a tenth), over faint noise.
std::vector<int16_t> render_bowed_notes(const std::vector<double>& freqs_hz,
                                        const std::vector<double>& onsets_secs, double end_secs) {
  std::vector<int16_t> out(static_cast<size_t>(end_secs * ANALYSIS_RATE));
  uint32_t seed = 12345;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / ANALYSIS_RATE;
    seed = seed * 1664525u + 1013904223u;
    double v = 20.0 * (static_cast<double>(seed >> 8) / (1 << 24) - 0.5);
    size_t n = 0;
    while (n + 1 < onsets_secs.size() && t >= onsets_secs[n + 1]) ++n;
    if (t >= onsets_secs[0]) {
      double since = t - onsets_secs[n];
      double until = n + 1 < onsets_secs.size() ? onsets_secs[n + 1] - t : 1.0;
      double level = std::min(1.0, 0.1 + 0.9 * since / 0.02);
      if (until < 0.04) level = std::min(level, 0.1 + 0.9 * until / 0.04);
      for (int j = 1; j <= 5; ++j)
        v += level * 6000.0 / j * std::sin(2 * M_PI * j * freqs_hz[n] * since);
    }
    out[i] = static_cast<int16_t>(std::lround(v));
  }
  return out;
}

// With the shipped violin models, a soloist who re-strikes a pitch is heard
// at each re-strike as it happens: after a note held three times its
// written length (the orchestra recording holds it too), and in tempo.
TEST(FollowerOnRepeatedNotes, HearsEachRestrikeOnlineAtItsOnset) {
  listening_setup();
  follower_reset();
  const std::string models = std::string(TEMBROOK_FIXTURES) + "/../../data/train/violin/";
  ASSERT_TRUE(read_quant((models + "quant.dat").c_str()));
  ASSERT_TRUE(read_distributions((models + "distribution.dat").c_str()));
  settings.accomp_on_speakers = 0;
  const std::vector<int> pitches = {69, 69, 72, 72, 76};
  for (int p : pitches) add_test_note({p});  // quarters, 0.5 s each as written
  const float hold[5] = {3, 1, 1, 1, 1};
  compute_length_model(nullptr, 0, hold);
  build_templates();
  set_dp_range(score.solo[0].wholerat, score.solo[4].wholerat);
  build_graph(0, 4);

  const std::vector<double> onsets = {0.5, 2.0, 2.5, 3.0, 3.5};
  std::vector<double> freqs;
  for (int p : pitches) freqs.push_back(440.0 * std::pow(2.0, (p - 69) / 12.0));
  std::vector<int16_t> solo = render_bowed_notes(freqs, onsets, 4.5);
  set_listening_signals(solo.data(), nullptr, static_cast<int64_t>(solo.size()));
  follow_take();
  settings.accomp_on_speakers = 1;

  for (int n = 0; n < 5; ++n) {
    const SOLO_NOTE& note = score.solo[n];
    SCOPED_TRACE(n);
    EXPECT_TRUE(note.heard);
    // A token of the onset grid and the attack's rise.
    EXPECT_NEAR(note.online_onset_secs, onsets[static_cast<size_t>(n)], 0.05);
    // Decided soon: within four tokens of the onset; after the hold, where
    // the held note's length still allows it to go on, before the next note.
    EXPECT_LE(note.detect_clock - onsets[static_cast<size_t>(n)], n == 1 ? 0.5 : 0.128);
  }
}

}  // namespace
