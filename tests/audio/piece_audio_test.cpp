/*
 * Checks how open_orchestra_audio loads a piece's orchestra from files sharing a stem. A .raw file
 * is preferred over a .voc file, and each form is counted in whole hops or frames. Having neither
 * file returns 0, and reading a missing .raw directly stops with the system error. It also checks
 * how read_taps turns frame positions into seconds and keeps at most 300 of them.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/audio/audio_state.h"
#include "engine/audio/piece_audio.h"
#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "tests/audio/audio_test_util.h"
#include "tests/support/test_support.h"

namespace {

// Each bin gets its flat index as magnitude and 0.5 as phase and is written as 8 bytes;
// extra_bytes of filler follow, to stand for a partial frame.
void write_voc(const std::string& path, int frames, int extra_bytes) {
  std::vector<VOC_BIN> bins(static_cast<size_t>(frames) * VOC_BINS);
  for (size_t i = 0; i < bins.size(); ++i) bins[i] = {static_cast<float>(i), 0.5f};
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bins.data()), static_cast<std::streamsize>(bins.size() * 8));
  out << std::string(extra_bytes, 'x');
}

}  // namespace

TEST(PieceAudio, SampledFormWinsWhenBothArePresent) {
  TempDir dir;
  audio_reset();
  std::string stem = dir.file("sonata");
  // Three whole 1024-sample hops plus 10 samples: hops counts 3, yet all 3082 samples are kept.
  write_samples(stem + ".raw", std::vector<int16_t>(1024 * 3 + 10, 42));
  write_voc(stem + ".voc", 5, 0);
  log_capture_begin();
  ASSERT_EQ(open_orchestra_audio(stem), 1);
  std::string log = log_capture_text();
  log_capture_end();
  EXPECT_EQ(audio.orchestra.form, ORCHESTRA_SAMPLED);
  EXPECT_EQ(audio.orchestra.hops, 3);
  EXPECT_EQ(audio.orchestra.samples.size(), 1024u * 3 + 10);
  EXPECT_NE(log.find("reading 48Khz data " + stem + ".raw"), std::string::npos);
  EXPECT_NE(log.find("read 3 frames from " + stem + ".raw"), std::string::npos);
  EXPECT_EQ(audio.orchestra.num_taps, 0) << "a missing .tap is an empty list";
}

TEST(PieceAudio, VocoderFramesInWholeFrames) {
  TempDir dir;
  audio_reset();
  std::string stem = dir.file("sonata");
  // 100 stray bytes are less than one frame, so only the 4 whole frames count.
  write_voc(stem + ".voc", 4, 100);
  log_capture_begin();
  ASSERT_EQ(open_orchestra_audio(stem), 1);
  std::string log = log_capture_text();
  log_capture_end();
  EXPECT_EQ(audio.orchestra.form, ORCHESTRA_VCODE);
  EXPECT_EQ(audio.orchestra.hops, 4);
  // Because each magnitude equals its flat index, frame 3, bin 5 proves that the frames are stored
  // in order.
  EXPECT_EQ(audio.orchestra.voc[3 * VOC_BINS + 5].magnitude, 3 * VOC_BINS + 5);
  EXPECT_NE(log.find("reading vcode data"), std::string::npos);
  EXPECT_NE(log.find("allocing 13632 bytes"), std::string::npos);  // 4 x 426 x 8
}

TEST(PieceAudio, MissingAudioFailsOrStops) {
  TempDir dir;
  audio_reset();
  log_capture_begin();
  EXPECT_EQ(open_orchestra_audio(dir.file("none")), 0);
  EXPECT_NE(std::string(log_capture_text()).find("neither audio format present"), std::string::npos);
  log_capture_end();
  // The reader stops rather than returning; its message carries the system's error text.
  EXPECT_EQ(stop_message([&] { read_48khz_raw_audio_name(dir.file("none.raw")); }),
            "couldn't read " + dir.file("none.raw") + ": No such file or directory");
}

TEST(PieceAudio, TapsAreFramePositionsKeptAsSecondsAtMost300) {
  TempDir dir;
  audio_reset();
  std::ostringstream text;
  // Values are 0, 10, 20 and so on, with a newline whenever i is a multiple of 7, so the reader
  // must accept mixed whitespace.
  for (int i = 0; i < 310; ++i) text << i * 10 << (i % 7 ? " " : "\n");
  write_text(dir.file("p.tap"), text.str());
  read_taps(dir.file("p.tap"));
  ASSERT_EQ(audio.orchestra.num_taps, 300);
  EXPECT_FLOAT_EQ(audio.orchestra.tap[1], 0.32f);
  // Each tap is a frame position times 0.032 s: 2990 frames gives 95.68 s, and 10 gives 0.32.
  EXPECT_FLOAT_EQ(audio.orchestra.tap[299], 2990 * 0.032f);
}
