#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/stereo_mix.h"
#include "engine/audio/wav_export.h"
#include "engine/core/log.h"
#include "tests/audio/audio_test_util.h"
#include "tests/support/test_support.h"

TEST(StereoMix, BalancePlacementAndVolume) {
  const float a = 0.2f, b = -0.1f;  // soloist, orchestra
  struct Case {
    MIX_MODE mix;  // volume, balance, pan
    float left, right;
  };
  for (Case c : {
           Case{{1, 0.5f, 0.5f}, (a + b) / 2, (a + b) / 2},
           Case{{1, 1, 0.5f}, a / 2, a / 2},        // orchestra silent
           Case{{1, 0, 0.5f}, b / 2, b / 2},        // soloist silent
           Case{{1, 0.5f, 1}, a, b},                // soloist left, orchestra right
           Case{{2, 0.75f, 1}, 2 * a, 2 * b / 3},   // the louder part at unit gain
       }) {
    STEREO s = stereo_mix(a, b, c.mix);
    EXPECT_FLOAT_EQ(s.left, c.left) << c.mix.balance << " " << c.mix.pan;
    EXPECT_FLOAT_EQ(s.right, c.right) << c.mix.balance << " " << c.mix.pan;
  }
  STEREO d = mono_to_stereo(0.3f);
  EXPECT_EQ(d.left, 0.3f);
  EXPECT_EQ(d.right, 0.3f);
}

namespace {

struct Wav {
  std::string header;
  std::vector<int16_t> data;  // interleaved
};

Wav read_wav(const std::string& path) {
  std::string all = read_text(path);
  return {all.substr(0, 44), read_samples(path, 44)};
}

uint32_t u32(const std::string& h, int at) {
  uint32_t v;
  std::memcpy(&v, h.data() + at, 4);
  return v;
}

}  // namespace

TEST(WavExport, FallsBackFrom48kTo8kWhenTheOrchestraFileIsMissing) {
  TempDir dir;
  // ".48k" alone is not enough: ".raw" and ".ork" are used, at 8 kHz.
  write_samples(dir.file("s.001.48k"), std::vector<int16_t>(1536 * 2, 1000));
  write_samples(dir.file("s.001.raw"), std::vector<int16_t>(256 * 2 + 17, 8000));
  write_samples(dir.file("s.001.ork"), std::vector<int16_t>(256, -4000));  // one frame short
  std::atomic<float> progress{-1};
  log_capture_begin();
  ASSERT_TRUE(export_take_wav(dir.path(), "s.001", dir.file("out.wav"), MIX_MODE{1, 0.5f, 0.5f},
                              &progress));
  EXPECT_NE(std::string(log_capture_text()).find("sr = 8000"), std::string::npos);
  log_capture_end();
  EXPECT_EQ(progress.load(), 1.0f);

  Wav w = read_wav(dir.file("out.wav"));
  EXPECT_EQ(w.header.substr(0, 4), "RIFF");
  EXPECT_EQ(w.header.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(w.header.substr(36, 4), "data");
  EXPECT_EQ(u32(w.header, 24), 8000u);
  EXPECT_EQ(u32(w.header, 28), 8000u * 4);
  EXPECT_EQ(u32(w.header, 40), 512u * 4);  // two whole frames, stereo, 16-bit
  EXPECT_EQ(u32(w.header, 4), 512u * 4 + 36);
  ASSERT_EQ(w.data.size(), 1024u);
  EXPECT_EQ(w.data[0], 2000);     // (8000 - 4000) / 2
  EXPECT_EQ(w.data[1], 2000);
  EXPECT_EQ(w.data[600], 4000);   // orchestra ended: soloist alone
}

TEST(WavExport, At48kWhenBothFilesArePresent) {
  TempDir dir;
  // Forty frames, more than one block of the export's reads, and an
  // orchestra that stops inside the second block.
  const int frames = 40, orchestra_samples = 1536 * 33 + 100;
  std::vector<int16_t> solo(1536 * frames);
  for (size_t i = 0; i < solo.size(); ++i) solo[i] = static_cast<int16_t>(i % 3001);
  write_samples(dir.file("s.002.48k"), solo);
  write_samples(dir.file("s.002.48o"), std::vector<int16_t>(orchestra_samples, 1000));
  ASSERT_TRUE(export_take_wav(dir.path(), "s.002", dir.file("out.wav"), MIX_MODE{1, 0.5f, 1},
                              nullptr));
  Wav w = read_wav(dir.file("out.wav"));
  EXPECT_EQ(u32(w.header, 24), 48000u);
  ASSERT_EQ(w.data.size(), solo.size() * 2);
  for (size_t i = 0; i < solo.size(); ++i) {
    ASSERT_EQ(w.data[2 * i], solo[i]) << i;  // soloist left
    ASSERT_EQ(w.data[2 * i + 1], i < size_t(orchestra_samples) ? 1000 : 0) << i;  // orchestra right
  }
}

// Levelled, the mix's peak sits at -1 dBFS whether the take was quiet or
// the mix would clip; a silent take is left as it is. Played on the
// command line, the take is levelled alike.
TEST(WavExport, LevelledNearFullScale) {
  const int16_t top = static_cast<int16_t>(32767 * std::pow(10.0, EXPORT_PEAK_DBFS / 20));
  const struct {
    int16_t solo, orchestra;
    MIX_MODE mix;
    double gain_db;  // what the export reports
  } cases[] = {
      {1000, -3000, MIX_MODE{1, 0.5f, 1}, 20 * std::log10(top / 3000.0)},    // quiet, apart: the orchestra peaks
      {30000, 30000, MIX_MODE{1.5f, 0.5f, 0.5f}, 20 * std::log10(top / 45000.0)},  // would clip
      {0, 0, MIX_MODE{}, 0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_samples(dir.file("s.004.48k"), std::vector<int16_t>(1536 * 3, c.solo));
    write_samples(dir.file("s.004.48o"), std::vector<int16_t>(1536 * 3, c.orchestra));
    double gain_db = -99;
    std::atomic<float> progress{-1};
    ASSERT_TRUE(export_take_wav(dir.path(), "s.004", dir.file("out.wav"), c.mix, &progress, nullptr, &gain_db));
    EXPECT_NEAR(gain_db, c.gain_db, 0.01) << c.solo;
    // Playback on the command line finds the same peak and gain.
    float mix_peak = -1;
    ASSERT_TRUE(take_mix_peak(dir.file("s.004.48k"), dir.file("s.004.48o"), c.mix, &mix_peak));
    EXPECT_NEAR(20 * std::log10(level_gain(mix_peak)), c.gain_db, 0.01) << c.solo;
    EXPECT_EQ(progress.load(), 1.0f);
    const Wav w = read_wav(dir.file("out.wav"));
    int peak = 0;
    for (int16_t v : w.data) peak = std::max(peak, std::abs(int(v)));
    EXPECT_NEAR(peak, c.solo == 0 ? 0 : top, 2) << c.solo;
  }
}

TEST(WavExport, ATakeWithoutAudioWritesNothing) {
  TempDir dir;
  write_samples(dir.file("s.003.raw"), std::vector<int16_t>(256, 1));
  log_capture_begin();
  EXPECT_FALSE(export_take_wav(dir.path(), "s.003", dir.file("out.wav"), MIX_MODE{}, nullptr));
  EXPECT_NE(std::string(log_capture_text()).find("coulnd't create wav from " + dir.path() + " s.003"),
            std::string::npos);
  log_capture_end();
  EXPECT_FALSE(std::ifstream(dir.file("out.wav")).good());
}
