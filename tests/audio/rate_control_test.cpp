// The rate control over a small score: a quarter-note accompaniment whose
// recording places note i at 2 + i seconds (4 s per whole note, 1 s per
// quarter), played from a silent recording so that only timing matters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio_state.h"
#include "engine/audio/oracle_render.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/audio/rate_control.h"
#include "engine/core/log.h"
#include "engine/core/log_ring.h"
#include "engine/score/score_model.h"
#include "engine/score/tempo.h"
#include "engine/score/writable_score.h"
#include "tests/audio/vocoder_fixture.h"
#include "tests/support/test_support.h"

namespace {

constexpr int NOTES = 8;

class RateControl : public testing::Test {
 protected:
  void SetUp() override {
    score_reset();
    writable_score.num_accomp = NOTES;
    for (int i = 0; i < NOTES; ++i) {
      ACCOMP_NOTE& a = writable_score.accomp[i];
      a.wholerat = rat_make(i, 4);
      a.orchestra_time = 2.0f + i;
      a.target_time = 1e9f;
      std::snprintf(a.name, sizeof a.name, "atm_%d", i);
    }
    rate_control_reset();
    rt_log_reset();
    tempo_list_set(rat_make(0, 1), 4.0f, rat_make(1, 4), 60, 0);  // 4 s per whole note
    at_ = PLAY_POSITION{};
    played_.clear();
    out_.samples.clear();
    prepare_vocoder(silence_.source, &out_, 1.0f);
    log_capture_begin();
  }
  void TearDown() override { log_capture_end(); }

  // Solo notes at the given positions (quarters); a negative one is a rest.
  void solo_at(std::vector<int> quarters) {
    writable_score.num_solo = static_cast<int>(quarters.size());
    for (size_t i = 0; i < quarters.size(); ++i) {
      writable_score.solo[i].wholerat = rat_make(std::abs(quarters[i]), 4);
      writable_score.solo[i].sounding.num = quarters[i] >= 0;
      std::snprintf(writable_score.solo[i].name, sizeof writable_score.solo[i].name, "solo_%zu", i);
    }
  }
  void range(RAT start, RAT end) {
    set_accomp_range(start, end);
    at_.cur_accomp = rate_control.first_accomp;
  }
  // As a performance does: past each note the tick hears played.
  void tick() {
    const TICK t = playback_tick(at_);
    if (t.played_accomp < 0) return;
    played_.emplace_back(t.played_accomp, t.played_time);
    at_.cur_accomp = t.played_accomp + 1;
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) tick();
  }
  // Orchestra note 1 waits for solo note 3; the soloist stays on note 1
  // while about 6 s of ticks play up to the hold.
  void hold_for_solo_note_3() {
    solo_at({0, 1, 2, 3});
    writable_score.accomp[1].gate = 3;
    range(rat_make(0, 1), rat_make(NOTES, 4));
    start_playback(LIVE_MODE, 0);
    at_.cur_note = 1;
    vocoder.rate = 1;
    ticks(300);
  }
  std::string logged() const {
    rt_log_drain();
    return log_capture_text();
  }

  TestRecording silence_ = sine_recording(440, 0, 60);
  CapturedOutput out_;
  PLAY_POSITION at_;
  std::vector<std::pair<int, float>> played_;  // what the ticks heard
};

}  // namespace

TEST_F(RateControl, PlacesTheOrchestraForWhoeverBegins) {
  struct Case {
    const char* what;
    std::vector<int> solo_quarters;
    RAT start;
    float second_note_time;  // orchestra time of accompaniment note 1
    bool orchestra_first;
    float time, rate;
    float start_rate = 1;  // a practice tempo
  } cases[] = {
      {"soloist 3 s after the orchestra", {3, 4}, rat_make(0, 1), 3, true, 1.9f, 1},
      {"only rests for the soloist", {-3}, rat_make(0, 1), 3, true, 1.9f, 1},
      {"soloist at once: between notes 0 and 1", {0, 1}, rat_make(1, 8), 3, false, 2.5f, 0},
      {"soloist 1 s after: not more than 1 s", {1}, rat_make(0, 1), 3, false, 2.0f, 0},
      {"the orchestra first at a practice tempo", {3, 4}, rat_make(0, 1), 3, true, 1.9f, 0.7f, 0.7f},
      {"the soloist first at a practice tempo", {0, 1}, rat_make(1, 8), 3, false, 2.5f, 0, 0.7f},
      // A 28 s orchestral rest: count back from the entry at the nominal tempo.
      {"long rest before the entry", {1}, rat_make(1, 8), 30, false, 29.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    writable_score.accomp[1].orchestra_time = c.second_note_time;
    solo_at(c.solo_quarters);
    range(c.start, rat_make(NOTES, 4));
    audio.orchestra_copy.stored = 1234;  // left from an earlier take
    EXPECT_EQ(orchestra_leads(c.start, 0), c.orchestra_first);
    rate_control.start_rate = c.start_rate;
    start_playback(LIVE_MODE, 0);
    EXPECT_EQ(audio.orchestra_copy.stored, 0);
    EXPECT_EQ(rate_control.orchestra_first, c.orchestra_first);
    EXPECT_NEAR(vocoder.orchestra_time, c.time, 1e-4);
    EXPECT_EQ(vocoder.rate, c.rate);
    EXPECT_EQ(vocoder.gain, 0.0f);
  }
}

// The soloist leads: the orchestra stays silent and still until a prediction
// sets a rate. Once the soloist has begun, an orchestra that enters on its
// note's onset sounds its first chord whole; one that comes in between notes,
// on a sound already under way, fades in.
TEST_F(RateControl, WaitsSilentlyForTheSoloistThenComesIn) {
  const TestRecording chord = sine_recording(440, 0.2, 20, 2.0);  // note 0 at 2 s sounds on
  struct Case {
    const char* what;
    RAT start;
    bool whole;
  } cases[] = {
      {"on note 0 with the soloist", rat_make(0, 1), true},
      {"between notes 0 and 1", rat_make(1, 8), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    vocoder_set_source(&chord.source);
    solo_at({0, 1, 2});
    range(c.start, rat_make(NOTES, 4));
    start_playback(LIVE_MODE, 0);
    const float start = vocoder.orchestra_time;
    ticks(20);
    EXPECT_EQ(vocoder.gain, 0.0f);
    EXPECT_EQ(vocoder.orchestra_time, start);
    for (float v : out_.samples) ASSERT_EQ(v, 0.0f);

    // The soloist's first note, heard 70 ms after it was played; its
    // prediction reaches the orchestra a hop later.
    at_.cur_note = 1;
    tick();
    if (c.whole) {
      EXPECT_EQ(vocoder.gain, 0.0f) << "sounded before the orchestra moved";
    }
    set_rate(at_, output_time() - 0.07f);
    const size_t entered = out_.samples.size();
    ticks(8);
    if (c.whole) {
      // Once the vocoder's frames overlap (three hops), its steady level:
      // 0.75 of the recording's amplitude.
      EXPECT_NEAR(measured_amplitude(out_.samples, entered + 3 * VOCODER_HOP, entered + 8 * VOCODER_HOP),
                  0.75 * 0.2, 0.02);
    } else {
      EXPECT_NEAR(vocoder.gain, 1 - std::pow(0.95f, 9), 1e-5);
    }
  }
}

// Where the orchestra begins, or in the oracle, the range's first chord
// also sounds whole once it is heard, though the recording's lead-in before
// it fades in.
TEST_F(RateControl, TheFirstChordSoundsWholeWhoeverBegins) {
  const TestRecording chord = sine_recording(440, 0.2, 20, 2.0);  // note 0 at 2 s sounds on
  for (const bool oracle : {false, true}) {
    SCOPED_TRACE(oracle ? "the oracle" : "the orchestra begins, 3 s before the soloist");
    SetUp();
    vocoder_set_source(&chord.source);
    float heard;
    if (oracle) {
      for (int i = 0; i < NOTES; ++i) writable_score.accomp[i].target_time = 0.3f + i;
      oracle_render(rat_make(0, 1), rat_make(NOTES, 4), 1.0f, out_.sink());
      heard = 0.3f;
    } else {
      solo_at({3, 4});
      range(rat_make(0, 1), rat_make(NOTES, 4));
      start_playback(LIVE_MODE, 0);
      ticks(30);
      ASSERT_FALSE(played_.empty());
      heard = played_[0].second;
    }
    const size_t at = static_cast<size_t>(heard * 48000);
    EXPECT_NEAR(measured_amplitude(out_.samples, at + VOCODER_HOP, at + 5 * VOCODER_HOP), 0.75 * 0.2, 0.02);
  }
}

// The note (at 2 s of the recording) is heard at the target: the orchestra
// aims half a hop of recording past it, half a hop before the target (the
// vocoder's delay, (1 + 1 / rate) / 2 hops).
TEST_F(RateControl, AimsAtEachTargetWithinItsLimits) {
  range(rat_make(0, 1), rat_make(NOTES, 4));
  vocoder.hop_counter = 47;  // output time 1.0027 s
  const float now = output_time();
  const float h = HOP_SECS / 2;
  struct Case {
    const char* what;
    float position, target;
    float rate, new_position;
    const char* message;
  } cases[] = {
      {"on its way", 1.0f, now + 2.0f, (1 + h) / (2 - h), 1.0f, "mollified rate = 0.508"},
      {"rate 5 becomes 3", 1.0f, now + 0.2f, 3.0f, 1.0f, "mollified rate = 3.000000"},
      // Already due 0.25 s ago: jump to where it would be, at rate 1.
      {"late", 1.0f, now - 0.25f, 1.0f, 2.25f + 2 * h, "resetting orch file pos to 2.271"},
      // Past the note, which is still ahead: keep the rate it had.
      {"past the note", 2.5f, now + 1.0f, 0.7f, 2.5f, "tried to set bad rate (-0.49"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_capture_end();
    log_capture_begin();
    vocoder.orchestra_time = c.position;
    vocoder.rate = 0.7f;
    set_rate(at_, c.target);
    EXPECT_NEAR(vocoder.rate, c.rate, 1e-4);
    EXPECT_NEAR(vocoder.orchestra_time, c.new_position, 1e-4);
    EXPECT_NE(logged().find(c.message), std::string::npos) << logged();
  }
}

// Each note is noticed in the hop that passes it, with the output time at
// which it is heard (the orchestra was exactly on it, and the vocoder's
// delay), in the vocoder test too.
TEST_F(RateControl, NoticesEachNoteWhenTheOrchestraPlaysIt) {
  for (PERFORMANCE_MODE mode : {LIVE_MODE, PHASE_VOCODER_MODE}) {
    SCOPED_TRACE(mode);
    SetUp();
    solo_at({6});
    range(rat_make(0, 1), rat_make(NOTES, 4));
    start_playback(mode, 0);  // orchestra first: from 1.9 s at rate 1
    vocoder.rate = 1.5f;
    ticks(60);  // 1.28 s at 1.5: past notes 0 (2 s) and 1 (3 s)
    ASSERT_EQ(played_.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(played_[i].first, i);
      EXPECT_NEAR(played_[i].second, (score.accomp[i].orchestra_time - 1.9f) / 1.5f + vocoder_delay_secs(1.5f),
                  1e-3);
      EXPECT_EQ(score.accomp[i].played_time, played_[i].second);
    }
    EXPECT_NE(logged().find("detected atm_1 at"), std::string::npos);
  }
}

// A note the orchestra jumped past (it was due before the orchestra got
// there) never sounded on time: it is heard from where the jump landed, not
// when it would have been heard had the orchestra been on it.
TEST_F(RateControl, ANoteJumpedPastIsHeardWhenTheJumpLands) {
  solo_at({6});
  range(rat_make(0, 1), rat_make(NOTES, 4));
  start_playback(LIVE_MODE, 0);
  vocoder.orchestra_time = 1.0f;  // a second of recording before note 0
  const float now = output_time();
  set_rate(at_, now - 0.25f);
  tick();
  ASSERT_EQ(played_.size(), 1u);
  EXPECT_EQ(played_[0].first, 0);
  EXPECT_NEAR(played_[0].second, now + vocoder_delay_secs(1), 1e-4);
  EXPECT_EQ(score.accomp[0].played_time, played_[0].second);

  // The notes after it are heard as the orchestra passes them.
  ticks(60);
  ASSERT_GE(played_.size(), 2u);
  EXPECT_NEAR(played_[1].second - played_[0].second, 1.0f - 0.25f - HOP_SECS, 1e-3);
}

// The time reported for a note is when it is heard: clicks in the recording
// at each note's place come out of the vocoder at the reported times, at any
// rate. (The vocoder's own delay, about two hops, is part of it.)
TEST_F(RateControl, EachNoteIsReportedWhenItIsHeard) {
  TestRecording clicks;
  clicks.samples.assign(12 * 48000, 0);
  for (int note = 0; note < NOTES; ++note)
    for (int i = -120; i <= 120; ++i)  // 5 ms of 3 kHz, centred on the note
      clicks.samples[(2 + note) * 48000 + i] = static_cast<int16_t>(
          12000 * (0.5 + 0.5 * std::cos(M_PI * i / 120.0)) * std::cos(2 * M_PI * 3000 * i / 48000.0));
  clicks.finish();
  for (float rate : {0.8f, 1.0f, 1.25f}) {
    SCOPED_TRACE(rate);
    SetUp();
    vocoder_set_source(&clicks.source);
    vocoder.gain = 1;
    solo_at({NOTES * 2});  // the orchestra plays first
    range(rat_make(0, 1), rat_make(NOTES, 4));
    start_playback(LIVE_MODE, 0);
    vocoder.gain = 1;
    vocoder.rate = rate;
    std::vector<float> heard;
    for (int hop = 0; hop < 300; ++hop) {
      const TICK t = playback_tick(at_);
      for (int i = 0; i < VOCODER_HOP; ++i) heard.push_back(t.hop[i] / 65536.0f);
      if (t.played_accomp < 0) continue;
      played_.emplace_back(t.played_accomp, t.played_time);
      at_.cur_accomp = t.played_accomp + 1;
    }
    ASSERT_GE(played_.size(), 3u);
    for (const auto& [note, played] : played_) {
      // The loudest output within 0.2 s of the reported time: the click.
      const size_t from = static_cast<size_t>(std::max(0.0f, played - 0.2f) * 48000);
      const size_t to = std::min(heard.size(), static_cast<size_t>((played + 0.2f) * 48000));
      if (to <= from + 48000 / 10) continue;  // not all rendered yet
      size_t loudest = from;
      for (size_t i = from; i < to; ++i)
        if (std::fabs(heard[i]) > std::fabs(heard[loudest])) loudest = i;
      EXPECT_NEAR(loudest / 48000.0, played, 0.003) << "note " << note;
    }
  }
}

// A note that waits for solo note 3: the orchestra glides to a stop 0.1 s
// before it and ignores predictions meanwhile; once the soloist gets there it
// may go on.
TEST_F(RateControl, HoldsBeforeANoteThatWaitsForTheSoloist) {
  hold_for_solo_note_3();
  EXPECT_EQ(at_.cur_accomp, 1);
  EXPECT_NEAR(vocoder.orchestra_time, 3.0f - 0.1f, 1e-3);
  EXPECT_LT(vocoder.rate, 0.3f);  // the plain rule sustains the held sound

  const float target = output_time() + 0.5f;
  set_rate(at_, target);
  EXPECT_NE(logged().find("holding up on queing atm_1 (cur_note = solo_1)"), std::string::npos);
  EXPECT_LT(vocoder.rate, 0.3f);

  at_.cur_note = 4;
  set_rate(at_, target);
  EXPECT_NEAR(vocoder.rate, (0.1f + HOP_SECS / 2) / (0.5f - HOP_SECS / 2), 1e-2);
}

// Released when the soloist's note there was heard a while ago: the note the
// orchestra held for sounds at once with its attack; a note it did not hold
// for still jumps to where it would be had it sounded on time.
TEST_F(RateControl, ComesInWithTheAttackOfTheNoteItHeldFor) {
  hold_for_solo_note_3();
  ASSERT_EQ(at_.cur_accomp, 1);

  at_.cur_note = 4;
  const float released = output_time();
  set_rate(at_, released - 0.2f);
  EXPECT_EQ(vocoder.orchestra_time, 3.0f);
  EXPECT_EQ(vocoder.rate, 1.0f);
  ticks(3);
  ASSERT_FALSE(played_.empty());
  EXPECT_EQ(played_.back().first, 1);
  EXPECT_NEAR(played_.back().second, released, 2 * HOP_SECS);

  // Note 2 was not held for: due 0.2 s ago, it is joined 0.2 s in.
  const float now = output_time();
  set_rate(at_, now - 0.2f);
  EXPECT_NEAR(vocoder.orchestra_time, 4.0f + 0.2f + HOP_SECS, 1e-3);
}

// The soloist leads and is heard only after the note both begin with was
// due: the orchestra's first note comes in with its attack, as after a hold.
// Released by a later solo note (the soloist's first was missed), the
// orchestra joins where it would be by now.
TEST_F(RateControl, ComesInWithTheAttackOfItsFirstNoteWhenTheSoloistLeads) {
  struct Case {
    const char* what;
    int released_by;    // the solo note heard
    float orchestra;    // where the orchestra stands after the late target
  } cases[] = {
      {"the soloist's first note heard", 0, 2.0f},
      {"the first missed, the second heard", 1, 2.0f + 0.2f + HOP_SECS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    solo_at({0, 1, 2});
    range(rat_make(0, 1), rat_make(NOTES, 4));
    start_playback(LIVE_MODE, 0);
    ticks(20);
    at_.cur_note = c.released_by + 1;
    const float released = output_time();
    set_rate(at_, released - 0.2f);
    EXPECT_NEAR(vocoder.orchestra_time, c.orchestra, 1e-3);
    EXPECT_EQ(vocoder.rate, 1.0f);
    ticks(3);
    ASSERT_FALSE(played_.empty());
    EXPECT_EQ(played_.front().first, 0);
    EXPECT_NEAR(played_.front().second, released, 2 * HOP_SECS) << "heard from where it came in";
  }
  // Once the orchestra has moved, a late target is a jump again.
  const float now = output_time();
  at_.cur_note = 2;
  set_rate(at_, now - 0.2f);
  EXPECT_NEAR(vocoder.orchestra_time, 3.0f + 0.2f + HOP_SECS, 1e-3);
}

// After the range's last note the orchestra plays on at rate 1 and fades.
TEST_F(RateControl, FadesOutAfterTheLastNote) {
  solo_at({6});
  range(rat_make(0, 1), rat_make(1, 4));  // notes 0 and 1
  start_playback(LIVE_MODE, 0);
  vocoder.gain = 1;
  vocoder.rate = 2.0f;
  int hops = 0;
  while (at_.cur_accomp <= rate_control.last_accomp && hops < 200) tick(), ++hops;
  EXPECT_NE(logged().find("just played last note (atm_1)"), std::string::npos);
  EXPECT_EQ(vocoder.rate, 1.0f);
  const float gain = vocoder.gain;
  ticks(3);
  EXPECT_NEAR(vocoder.gain, gain * 0.95f * 0.95f * 0.95f, 1e-6);
}

// The oracle renders the whole take into its sink, steering between targets
// without reports, and ends with progress 1.
TEST_F(RateControl, RendersATakeByTheOracle) {
  const float targets[] = {1.0f, 2.5f, 3.5f, 4.0f};
  for (int i = 0; i < 4; ++i) writable_score.accomp[i].target_time = targets[i];
  struct Seen {
    int hops = 0;
    float rate_at_2s = 0;
  } seen;
  HOP_SINK sink{&seen, [](void* self, const int16_t*, int) {
                  auto* s = static_cast<Seen*>(self);
                  if (++s->hops == 94) s->rate_at_2s = vocoder.rate;
                }};
  oracle_render(rat_make(0, 1), rat_make(3, 4), 5.0f, sink);
  EXPECT_EQ(seen.hops, static_cast<int>(std::ceil(5.0 / (1024 / 48000.0))));
  EXPECT_NEAR(seen.rate_at_2s, 1.0f / 1.5f, 0.02f);  // note 0 to note 1: 1 s of recording in 1.5 s
  EXPECT_EQ(rate_control.progress, 1.0f);
  EXPECT_NE(logged().find("pos = "), std::string::npos);
}

// What a listener hears: notes whose recording has them 1 s apart come out
// 1.5, 1 and 0.5 s apart, as their targets ask, to within two hops.
TEST_F(RateControl, TheOraclePlaysEachNoteAtItsTarget) {
  TestRecording bursts;
  bursts.samples.assign(10 * 48000, 0);
  for (int note = 0; note < 4; ++note)
    for (int i = 0; i < 48000 / 20; ++i)  // 50 ms of 1 kHz at each note's time
      bursts.samples[(2 + note) * 48000 + i] = static_cast<int16_t>(10000 * std::sin(2 * M_PI * 1000 * i / 48000.0));
  bursts.finish();
  vocoder_set_source(&bursts.source);
  const float targets[] = {1.0f, 2.5f, 3.5f, 4.0f};
  for (int i = 0; i < 4; ++i) writable_score.accomp[i].target_time = targets[i];

  CapturedOutput out;
  oracle_render(rat_make(0, 1), rat_make(3, 4), 5.0f, out.sink());

  std::vector<double> onsets;
  bool quiet = true;
  for (size_t hop = 0; hop + 1 < out.samples.size() / 1024; ++hop) {
    const double level = rms(out.samples, hop * 1024, (hop + 1) * 1024);
    if (quiet && level > 0.01) {
      onsets.push_back(hop * 1024 / 48000.0);
      quiet = false;
    } else if (level < 0.002) {
      quiet = true;
    }
  }
  ASSERT_EQ(onsets.size(), 4u);
  for (int i = 1; i < 4; ++i)
    EXPECT_NEAR(onsets[i] - onsets[i - 1], targets[i] - targets[i - 1], 2 * HOP_SECS) << "note " << i;
  // Onsets are found to the hop, and the window lets a burst rise a hop early.
  EXPECT_NEAR(onsets[0], targets[0], 2 * HOP_SECS);
}

TEST_F(RateControl, WritesTheOraclesOrchestraAsTheTakes48o) {
  for (int i = 0; i < 4; ++i) writable_score.accomp[i].target_time = 1.0f + i;
  TempDir dir;
  ASSERT_TRUE(oracle_render_48o(dir.file("take.48o"), rat_make(0, 1), rat_make(3, 4), 2.0f));
  EXPECT_EQ(read_text(dir.file("take.48o")).size(), 94u * 2048);  // whole hops covering 2 s
  EXPECT_FALSE(oracle_render_48o(dir.file("no/such/folder.48o"), rat_make(0, 1), rat_make(3, 4), 2.0f));
  EXPECT_NE(logged().find("vcode couldn't open"), std::string::npos);
}
