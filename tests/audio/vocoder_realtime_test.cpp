// The vocoder's hop runs in the audio callback: it must not allocate, in
// any of its paths (plain and locked rules, tap reuse, ".voc" frames, the
// end margin, attacks at note times, rate changes in between).
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/audio_state.h"
#include "engine/audio/hop_routing.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/audio/rate_control.h"
#include "engine/core/log_ring.h"
#include "engine/score/score_model.h"
#include "engine/score/tempo.h"
#include "engine/score/writable_score.h"
#include "tests/audio/vocoder_fixture.h"
#include "tests/support/count_new.h"
#include "tests/support/test_support.h"

TEST(VocoderRealTime, RendersEveryKindOfHopWithoutAllocating) {
  if (!TEMBROOK_COUNT_ALLOCATIONS)
    GTEST_SKIP() << "allocations are not counted in the sanitizer build";
  TestRecording recording = sine_recording(440, 0.2, 4);
  recording.source.num_taps = 1;
  recording.source.tap_secs[0] = 1.0f;
  std::vector<VOC_BIN> voc(200 * VOC_BINS, VOC_BIN{0.01f, 0.5f});
  ORCHESTRA_SOURCE voc_source;
  voc_source.voc_frames = voc.data();
  voc_source.num_hops = 200;
  const std::vector<float> notes = {0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f};
  for (ORCHESTRA_SOURCE* source : {&recording.source, &voc_source}) {
    source->attack_secs = notes.data();
    source->num_attacks = static_cast<int32_t>(notes.size());
  }
  HOP_SINK quiet{nullptr, [](void*, const int16_t*, int) {}};

  vocoder_init();
  vocoder_set_sink(quiet);
  vocoder.gain = 1;
  heap_watch::counting = true;
  const long before = heap_watch::allocations.load();
  for (const ORCHESTRA_SOURCE* source : {&recording.source, &voc_source}) {
    vocoder_reset();
    vocoder_set_source(source);
    for (int hop = 0; hop < 400; ++hop) {
      vocoder.rate = (hop / 50) % 3 == 1 ? 0.1f : ((hop / 50) % 3 == 2 ? 0.8f : 1.7f);
      render_one_hop();
    }
  }
  heap_watch::counting = false;
  EXPECT_EQ(heap_watch::allocations.load() - before, 0);
}

// The tick around the hop: gain and hold rules, detection with its log line,
// and the hop's routing in a live take.
TEST(VocoderRealTime, TicksWithoutAllocating) {
  if (!TEMBROOK_COUNT_ALLOCATIONS)
    GTEST_SKIP() << "allocations are not counted in the sanitizer build";
  const TestRecording recording = sine_recording(440, 0.2, 20);
  score_reset();
  writable_score.num_accomp = 100;
  for (int i = 0; i < 100; ++i) {
    writable_score.accomp[i].wholerat = rat_make(i, 8);
    writable_score.accomp[i].orchestra_time = 0.1f * (i + 1);
    writable_score.accomp[i].gate = i == 60 ? 1 : -1;  // one note waits for the soloist
  }
  writable_score.num_solo = 1;
  writable_score.solo[0].sounding.num = 1;
  rate_control_reset();
  tempo_list_set(rat_make(0, 1), 2.0f, rat_make(1, 4), 120, 0);
  vocoder_init();
  vocoder_set_source(&recording.source);
  // Routed as in a live take: the 8 kHz copy, the output and the queued ".48o".
  TempDir dir;
  audio_reset();
  ASSERT_TRUE(io_open(&audio.orchestra_48o, dir.file("take.48o"), 2 * VOCODER_HOP));
  vocoder_set_sink(HOP_SINK{});
  hop_routing.mix = settings.mix[0];
  set_accomp_range(rat_make(0, 1), rat_make(99, 8));
  start_playback(LIVE_MODE, 0);
  PLAY_POSITION at{rate_control.first_accomp, 1};
  vocoder.rate = 1.3f;
  float left[VOCODER_HOP], right[VOCODER_HOP];

  heap_watch::counting = true;
  const long before = heap_watch::allocations.load();
  for (int hop = 0; hop < 400; ++hop) {
    const int32_t index = vocoder.hop_counter.load();
    const TICK tick = playback_tick(at);
    route_hop(tick.hop, index, left, right);
    if (tick.played_accomp >= 0) at.cur_accomp = tick.played_accomp + 1;
  }
  heap_watch::counting = false;
  EXPECT_EQ(heap_watch::allocations.load() - before, 0);
  EXPECT_GT(at.cur_accomp, 50);
  EXPECT_GT(audio.orchestra_copy.stored, 0);
  rt_log_drain();
  audio_reset();
}
