// tembrook-cli stretch, end to end: a raw recording in, a stereo WAV out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/wav_export.h"
#include "engine/core/paths.h"
#include "tests/support/test_support.h"

namespace {

std::vector<int16_t> sine_samples(double secs) {
  std::vector<int16_t> s(static_cast<size_t>(secs * 48000));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<int16_t>(std::lround(0.2 * 65536 * std::sin(2 * M_PI * 440 * i / 48000.0)));
  return s;
}

void write_raw_sine(const std::string& path, double secs) {
  std::string bytes;
  for (int16_t s : sine_samples(secs)) {
    bytes += char(s & 0xff);
    bytes += char((s >> 8) & 0xff);
  }
  write_text(path, bytes);
}

uint32_t le32(const std::string& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

}  // namespace

// A piece named by its tag (".raw"), a piece folder holding only ".voc"
// frames, and a plain file: 140 hops each, of which the end margin leaves 120.
// The files are longer than the blocks they are read and written in.
TEST(StretchCommand, WritesTheRecordingAtTheRateAsStereo48kHz) {
  TempDataRoot data;
  TempDir dir;
  ASSERT_TRUE(make_folders(data.root() + "scores/tagged/"));
  write_raw_sine(data.root() + "scores/tagged/tagged.raw", 140 * 1024 / 48000.0);
  write_text(data.root() + "scores/tagged/tagged.tap", "10 20\n");
  ASSERT_TRUE(make_folders(dir.file("framed/")));
  write_text(dir.file("framed/framed.voc"), std::string(140 * 426 * 8, '\0'));
  write_raw_sine(dir.file("orchestra.raw"), 140 * 1024 / 48000.0);

  for (const std::string& input : {std::string("tagged"), dir.file("framed/"), dir.file("orchestra.raw")}) {
    SCOPED_TRACE(input);
    const CliRun run = run_cli("stretch " + input + " --rate 2 " + dir.file("out.wav"));
    ASSERT_EQ(run.status, 0) << run.out;

    const std::string wav = read_text(dir.file("out.wav"));
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(wav, 24), 48000u);
    EXPECT_EQ(le32(wav, 20) >> 16, 2u);  // channels
    const size_t frames = (wav.size() - 44) / 4;
    EXPECT_NEAR(frames / 48000.0, 120 * 1024 / 48000.0 / 2, 2 * 1024 / 48000.0);
    int16_t pair[2];
    for (size_t i = 0; i < frames; i += 331) {
      std::memcpy(pair, wav.data() + 44 + 4 * i, 4);
      ASSERT_EQ(pair[0], pair[1]) << i;
    }
  }

  // A stereo WAV is mixed down to mono: channels that differ around the same
  // middle play as that middle alone.
  const std::vector<int16_t> mono = sine_samples(140 * 1024 / 48000.0);
  std::vector<int16_t> stereo(2 * mono.size());
  for (size_t i = 0; i < mono.size(); ++i) {
    const int16_t apart = static_cast<int16_t>(i % 200);
    stereo[2 * i] = static_cast<int16_t>(mono[i] + apart);
    stereo[2 * i + 1] = static_cast<int16_t>(mono[i] - apart);
  }
  FILE* f = std::fopen(dir.file("orchestra.wav").c_str(), "wb");
  ASSERT_TRUE(f);
  ASSERT_TRUE(write_wav_header(f, 2, 48000, static_cast<int64_t>(mono.size())));
  ASSERT_EQ(std::fwrite(stereo.data(), 2, stereo.size(), f), stereo.size());
  std::fclose(f);
  ASSERT_EQ(run_cli("stretch " + dir.file("orchestra.raw") + " --rate 0.8 " + dir.file("raw.wav")).status, 0);
  const CliRun run = run_cli("stretch " + dir.file("orchestra.wav") + " --rate 0.8 " + dir.file("wav.wav"));
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(read_text(dir.file("raw.wav")) == read_text(dir.file("wav.wav")));
}

TEST(StretchCommand, RefusesWhatItCannotPlay) {
  TempDataRoot data;
  TempDir dir;
  write_raw_sine(dir.file("orchestra.raw"), 1.0);
  ASSERT_TRUE(make_folders(data.root() + "scores/silent/"));
  const std::string in = dir.file("orchestra.raw"), out = dir.file("out.wav");
  struct Case {
    std::string args;
    int status;
  } cases[] = {
      {in + " " + out, 2},                          // no rate
      {in + " --rate -1 " + out, 2},
      {in + " --rate 0 " + out, 2},                 // would never end
      {in + " --rate 1 --tuning 900 " + out, 2},
      {dir.file("missing.raw") + " --rate 1 " + out, 1},
      {dir.file("missing.flac") + " --rate 1 " + out, 1},
      {"silent --rate 1 " + out, 1},  // a piece with neither ".raw" nor ".voc"
  };
  for (const Case& c : cases) EXPECT_EQ(run_cli("stretch " + c.args).status, c.status) << c.args;
  EXPECT_EQ(run_cli("stretch " + in + " --rate 0 --seconds 0.5 " + out).status, 0);
}

// The transforms are measured once and kept: every run with the kept plans
// gives the same bytes, and a spoilt plan file is measured again, not an error.
TEST(StretchCommand, GivesTheSameOutputOnEveryRunWithTheKeptPlans) {
  TempDataRoot data;
  TempDir dir;
  // A chord over a little noise: every bin carries something the rounding of
  // another plan would move.
  std::string bytes;
  uint32_t noise = 1;
  for (int i = 0; i < 100 * 1024; ++i) {
    noise = noise * 1664525u + 1013904223u;
    double x = 0.01 * (int32_t(noise) / 2147483648.0);
    for (double f : {261.6, 329.6, 392.0}) x += 0.1 * std::sin(2 * M_PI * f * i / 48000.0);
    const auto s = static_cast<int16_t>(std::lround(x * 65536));
    bytes += char(s & 0xff);
    bytes += char((s >> 8) & 0xff);
  }
  write_text(dir.file("orchestra.raw"), bytes);
  const std::string wisdom = data.root() + "fftw.wisdom";
  struct Run {
    std::string wav;
    bool measured;
  };
  auto stretch = [&](const char* rate) {
    const CliRun run = run_cli("stretch " + dir.file("orchestra.raw") + " --rate " + rate + " " + dir.file("out.wav"));
    EXPECT_EQ(run.status, 0) << run.out;
    return Run{read_text(dir.file("out.wav")),
               read_text(data.root() + "output.txt").find("measuring the vocoder's transforms") != std::string::npos};
  };

  for (const char* rate : {"0.8", "1.25"}) {
    SCOPED_TRACE(rate);
    remove(wisdom.c_str());
    const Run first = stretch(rate);
    EXPECT_TRUE(first.measured);
    EXPECT_EQ(read_text(wisdom).rfind("(fftw-", 0), 0u);
    for (int again = 0; again < 2; ++again) {
      const Run run = stretch(rate);
      EXPECT_FALSE(run.measured);
      EXPECT_TRUE(run.wav == first.wav) << "run " << again + 2 << " differs from the first";
    }
  }

  for (const char* spoilt : {"not a plan at all", "(fftw-3.3.10 fftwf_wisdom\n)\n"}) {
    write_text(wisdom, spoilt);
    const Run remade = stretch("1.0");
    EXPECT_TRUE(remade.measured) << spoilt;
    EXPECT_FALSE(stretch("1.0").measured) << "the remade plans were not kept";
  }
}
