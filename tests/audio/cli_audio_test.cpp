#include <gtest/gtest.h>

#include <filesystem>

#include "tests/audio/audio_test_util.h"
#include "tests/support/test_support.h"

TEST(CliAudio, To8kExportWavAndDecodeOrchestra) {
  TempDataRoot root;
  TempDir work;

  write_samples(work.file("s.000.48k"), sine(500, 48000, 9000, 1536 * 3 + 7));
  CliRun run = run_cli("to8k " + work.file("s.000.48k") + " " + work.file("s.000.raw"));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(read_samples(work.file("s.000.raw")).size(), 256u * 3);

  write_samples(work.file("s.000.ork"), std::vector<int16_t>(256 * 3, 100));
  run = run_cli("export-wav " + work.path() + " s.000");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(read_text(work.file("s.000.wav")).size(), 44u + 256 * 3 * 4);
  run = run_cli("export-wav " + work.path() + " s.000 " + work.file("named"));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(std::filesystem::exists(work.file("named.wav")));
  run = run_cli("export-wav " + work.path() + " s.001");
  EXPECT_EQ(run.status, 1) << run.out;

  std::filesystem::create_directories(work.file("tone"));
  std::filesystem::copy_file(TEMBROOK_FIXTURES "/audio/tone_1khz.ogg", work.file("tone/tone.ogg"));
  run = run_cli("decode-orchestra " + work.file("tone/"));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(read_text(work.file("tone/tone.raw")).size(), 48000u);

  std::filesystem::create_directories(work.file("bad"));
  write_text(work.file("bad/bad.ogg"), "not vorbis");
  run = run_cli("decode-orchestra " + work.file("bad"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Couldn't find Ogg Vorbis data"), std::string::npos) << run.out;
  EXPECT_FALSE(std::filesystem::exists(work.file("bad/bad.raw")));
}
