// Where each hop goes, mode by mode: the output, the 8 kHz copy and ".48o".
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/audio/audio_state.h"
#include "engine/audio/count_in.h"
#include "engine/audio/hop_routing.h"
#include "engine/audio/rate_control.h"
#include "tests/audio/vocoder_fixture.h"
#include "tests/support/test_support.h"

namespace {

// What the device's buffers received, hop after hop.
struct HeardOutput {
  std::vector<float> left, right;
  void render(int hops) {
    float l[VOCODER_HOP], r[VOCODER_HOP];
    for (int hop = 0; hop < hops; ++hop) {
      const int32_t index = vocoder.hop_counter.load();
      route_hop(render_one_hop(), index, l, r);
      left.insert(left.end(), l, l + VOCODER_HOP);
      right.insert(right.end(), r, r + VOCODER_HOP);
    }
  }
};

}  // namespace

TEST(HopRouting, SendsEachHopWhereItsModeWantsIt) {
  const TestRecording recording = sine_recording(440, 0.2, 4);
  struct Case {
    PERFORMANCE_MODE mode;
    bool copied;
  } cases[] = {{LIVE_MODE, true}, {PHASE_VOCODER_MODE, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TempDir dir;
    audio_reset();
    rate_control_reset();
    rate_control.mode = c.mode;
    ASSERT_TRUE(io_open(&audio.orchestra_48o, dir.file("take.48o"), 2 * VOCODER_HOP));
    HeardOutput heard;
    const MIX_MODE mix{0.8f, 0.5f, 0.5f};  // volume, balance, pan
    CapturedOutput unused;
    prepare_vocoder(recording.source, &unused, 1.0f, 1.0f);
    vocoder_set_sink(HOP_SINK{});
    set_performance_mix(mix, 1.5f);  // the orchestra levelled for the room
    heard.render(12);
    ASSERT_TRUE(io_close(&audio.orchestra_48o));

    // ".48o" has every hop as 16-bit samples, whatever the mode.
    const std::string bytes = read_text(dir.file("take.48o"));
    ASSERT_EQ(bytes.size(), 12u * 2 * VOCODER_HOP);
    std::vector<int16_t> written(12 * VOCODER_HOP);
    std::memcpy(written.data(), bytes.data(), bytes.size());

    ASSERT_EQ(heard.left.size(), written.size());
    for (size_t i = 0; i < heard.left.size(); i += 97) {
      // Both halves at 0.5 of 0.8, levelled; ".48o" keeps the recording's own level.
      ASSERT_FLOAT_EQ(heard.left[i], 1.5f * 0.8f * sample_to_float(written[i])) << i;
      ASSERT_EQ(heard.left[i], heard.right[i]);
    }
    EXPECT_EQ(audio.orchestra_copy.stored, c.copied ? 12 * VOCODER_HOP / 6 : 0);
    if (c.copied)
      for (int j = 0; j < 12 * VOCODER_HOP / 6; j += 41) {
        int sum = 0;
        for (int k = 0; k < 6; ++k) sum += written[6 * j + k];
        ASSERT_EQ(audio.recording.orchestra[j], sum / 6) << j;
      }
  }
  audio_reset();
}

// The synthetic performance puts the take's soloist on the left and the
// orchestra on the right (placement 1): from the ".48k" read ahead, or from
// the 8 kHz recording when there is none; past the ".48k"'s end, silence.
TEST(HopRouting, MixesTheTakesSoloistIntoASyntheticPerformance) {
  const TestRecording recording = sine_recording(440, 0.2, 4);
  TempDir dir;
  std::string solo_bytes;
  for (int i = 0; i < 30 * VOCODER_HOP; ++i) {  // a 48 kHz ramp, 30 hops long
    const auto s = static_cast<int16_t>(i % 20000);
    solo_bytes += char(s & 0xff);
    solo_bytes += char((s >> 8) & 0xff);
  }
  write_text(dir.file("take.48k"), solo_bytes);

  for (bool from_48k : {true, false}) {
    SCOPED_TRACE(from_48k ? "from .48k" : "from 8 kHz");
    audio_reset();
    rate_control_reset();
    rate_control.mode = SYNTH_MODE;
    audio.recording.frames = 10;
    for (int i = 0; i < 10 * 256; ++i) audio.recording.solo[i] = static_cast<int16_t>(12 * i);
    HeardOutput heard;
    CapturedOutput unused;
    prepare_vocoder(recording.source, &unused, 1.0f, 1.0f);
    vocoder_set_sink(HOP_SINK{});
    set_performance_mix(MIX_MODE{1.0f, 0.5f, 1.0f});
    if (from_48k) {
      ASSERT_TRUE(solo_readahead_open(&hop_routing.solo_48k, dir.file("take.48k")));
    }
    for (int hop = 0; hop < 40; ++hop) {
      heard.render(1);
      if (from_48k) solo_readahead_refill(&hop_routing.solo_48k);
    }
    solo_readahead_close(&hop_routing.solo_48k);

    ASSERT_EQ(heard.left.size(), 40u * VOCODER_HOP);
    for (int i = 0; i < 40 * VOCODER_HOP; i += 113) {
      float solo;
      if (from_48k)
        solo = i < 30 * VOCODER_HOP ? sample_to_float(static_cast<int16_t>(i % 20000)) : 0.0f;
      else
        solo = i / 6 + 1 < 10 * 256 ? (12 * (i / 6) + 12 * (i % 6) / 6.0f) / 65536.0f : heard.left[i];
      ASSERT_NEAR(heard.left[i], solo, 1e-6) << i;
    }
    EXPECT_NEAR(measured_hz(heard.right, 8 * VOCODER_HOP, heard.right.size()), 440, 0.5);  // the orchestra
    EXPECT_NEAR(measured_amplitude(heard.right, 8 * VOCODER_HOP, heard.right.size()), 0.75 * 0.2, 0.003);
  }
  audio_reset();
}

// The count-in clicks on its beats, the first beat higher, over an
// orchestra waiting for the soloist; an orchestra that plays first hears
// none (its own opening leads in).
TEST(HopRouting, CountInClicksBeforeTheSoloistsEntry) {
  constexpr int BEAT = 4800;  // 0.1 s
  const int16_t silent[VOCODER_HOP] = {};
  for (const bool orchestra_first : {false, true}) {
    SCOPED_TRACE(orchestra_first ? "the orchestra first" : "the soloist first");
    audio_reset();
    rate_control_reset();
    rate_control.mode = LIVE_MODE;
    rate_control.orchestra_first = orchestra_first;
    set_performance_mix(MIX_MODE{});
    set_count_in(3, BEAT / 48000.0, 1u);
    EXPECT_EQ(count_in_samples(), 3 * BEAT);
    std::vector<float> left, right;
    float l[VOCODER_HOP], r[VOCODER_HOP];
    for (int hop = 0; hop * VOCODER_HOP < 4 * BEAT; ++hop) {
      route_hop(silent, hop, l, r);
      left.insert(left.end(), l, l + VOCODER_HOP);
      right.insert(right.end(), r, r + VOCODER_HOP);
    }
    ASSERT_EQ(left, right);
    const int click = 48000 * 30 / 1000;
    for (int beat = 0; beat < 4; ++beat) {
      const bool clicks = !orchestra_first && beat < 3;
      EXPECT_EQ(measured_amplitude(left, beat * BEAT, beat * BEAT + click) > 0.01, clicks) << beat;
      EXPECT_EQ(measured_amplitude(left, beat * BEAT + click, (beat + 1) * BEAT), 0) << beat;
      if (clicks) {
        EXPECT_NEAR(measured_hz(left, beat * BEAT, beat * BEAT + click), beat == 0 ? 1500 : 1000, 20);
      }
    }
  }
  set_count_in(0, 0, 0);
  audio_reset();
}
