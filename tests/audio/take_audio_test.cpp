#include <gtest/gtest.h>

#include <filesystem>

#include "engine/audio/audio_state.h"
#include "engine/audio/orchestra_copy.h"
#include "engine/audio/take_audio.h"
#include "engine/audio/upsample.h"
#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "tests/audio/audio_test_util.h"
#include "tests/support/test_support.h"

TEST(TakeAudio, RawAndOrkRoundTripInWholeFrames) {
  TempDir dir;
  audio_reset();
  // Two frames and a part-frame: only whole frames count.
  std::vector<int16_t> solo = sine(440, 8000, 9000, 2 * 256 + 100);
  write_samples(dir.file("t.raw"), solo);
  EXPECT_EQ(read_take_audio(dir.file("t.raw")), 2);
  EXPECT_EQ(audio.recording.frames, 2);
  for (int i = 0; i < 512; ++i) audio.recording.orchestra[i] = static_cast<int16_t>(-i);

  ASSERT_TRUE(write_take_audio(dir.file("copy.raw")));
  ASSERT_TRUE(write_take_orchestra(dir.file("copy.ork")));
  EXPECT_EQ(read_samples(dir.file("copy.raw")), std::vector<int16_t>(solo.begin(), solo.begin() + 512));
  std::vector<int16_t> ork = read_samples(dir.file("copy.ork"));
  ASSERT_EQ(ork.size(), 512u);
  EXPECT_EQ(ork[511], -511);
  EXPECT_EQ(read_take_orchestra(dir.file("copy.ork")), 2);

  log_capture_begin();
  EXPECT_EQ(read_take_audio(dir.file("missing.raw")), -1);
  EXPECT_NE(std::string(log_capture_text()).find("couldn't open " + dir.file("missing.raw")),
            std::string::npos);
  log_capture_end();
  EXPECT_EQ(audio.recording.frames, 2) << "a failed read keeps the take in memory";
}

TEST(TakeAudio, AFileLargerThanTheRecordingBufferIsRefusedUnread) {
  TempDir dir;
  audio_reset();
  audio.recording.frames = 3;
  audio.recording.solo[0] = 1234;
  std::string path = dir.file("long.raw");
  {
    std::ofstream out(path, std::ios::binary);
    out << "xx";
  }
  std::filesystem::resize_file(path, RECORDING_BYTES);  // sparse: cheap
  EXPECT_EQ(stop_message([&] { read_take_audio(path); }), path + " too long");
  EXPECT_EQ(audio.recording.solo[0], 1234);
  EXPECT_EQ(audio.recording.frames, 3);
}

TEST(TakeAudio, A48kFileBecomesTheFilteredSoloistFrameByFrame) {
  TempDir dir;
  audio_reset();
  // Seventy frames: the file is read in blocks of many frames, the last one part full.
  const int frames = 70;
  std::vector<int16_t> in = sine(700, 48000, 10000, 1536 * frames + 500);
  write_samples(dir.file("t.48k"), in);
  EXPECT_EQ(convert_48k_to_8k(dir.file("t.48k")), frames);
  EXPECT_EQ(audio.recording.frames, frames);

  // The 700 Hz tone through the anti-alias filter, sample by sample across
  // the blocks the file was read in: one sine of the filter's gain, off by
  // no more than the 16-bit rounding and the filter's ripple (after its
  // first 64 samples of run-in).
  const std::vector<int16_t> out(audio.recording.solo, audio.recording.solo + 256 * frames);
  const TONE_FIT fit = fit_tone(out, 64, out.size(), 700, 8000);
  EXPECT_NEAR(fit.amplitude, 10000 * downsample_filter_gain(700), 0.005 * 10000);
  EXPECT_LT(fit.worst_residual, 0.005 * 10000);
  EXPECT_EQ(convert_48k_to_8k(dir.file("none.48k")), -1);
}

TEST(OrchestraCopy, AveragesEachSixSamplesAcrossHops) {
  ORCHESTRA_COPY c;
  orchestra_copy_reset(&c);
  int16_t dest[4] = {99, 99, 99, 99};
  // 6 + 6 + 3 samples in two calls; the third group is incomplete.
  std::vector<int16_t> a = {6, 6, 6, 6, 6, 7, -1, -1, -1};
  std::vector<int16_t> b = {-1, -1, -2, 30000, 30000, 30000};
  orchestra_copy_add(&c, a.data(), static_cast<int>(a.size()), dest, 4);
  orchestra_copy_add(&c, b.data(), static_cast<int>(b.size()), dest, 4);
  EXPECT_EQ(dest[0], 6);   // 37 / 6
  EXPECT_EQ(dest[1], -1);  // -7 / 6 truncates toward zero
  EXPECT_EQ(dest[2], 99);
  EXPECT_EQ(c.stored, 2);

  // Past the buffer's end nothing is written.
  std::vector<int16_t> many(6 * 10, 5);
  orchestra_copy_add(&c, many.data(), static_cast<int>(many.size()), dest, 4);
  EXPECT_EQ(c.stored, 12);
  orchestra_copy_reset(&c);
  EXPECT_EQ(c.stored, 0);
}

TEST(Upsample, InterpolatesTheSoloistLinearlyForAHop) {
  // A ramp of 300 samples: hop 1 spans indices 170.7 to 341.2, so it runs
  // up the ramp and then off the end of the take into silence.
  std::vector<int16_t> ramp(300);
  for (int i = 0; i < 300; ++i) ramp[i] = static_cast<int16_t>(60 * i);
  std::vector<float> out(1024);
  upsample_solo_hop(ramp.data(), 300, 1, out.data());
  for (int i = 0; i < 1024; ++i) {
    double index = (1024.0 + i) / 6;
    double expected = index <= 299 ? 60 * index : index < 300 ? (300 - index) * 60 * 299 : 0;
    ASSERT_NEAR(out[i], expected / 65536, 1e-6) << i;
  }
}
