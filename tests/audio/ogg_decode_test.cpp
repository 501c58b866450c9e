/*
 * Checks that decode_ogg_to_raw turns an Ogg Vorbis file into 48 kHz mono 16-bit samples, mixing
 * and resampling where needed. It also checks that each kind of bad input fails with a reason
 * naming the file and leaves neither the output nor a temporary file behind. Finally it checks
 * that prepare_opening_clip decodes the installed clip into the data root once and reuses that
 * file afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/audio/ogg_decode.h"
#include "engine/audio/opening_clip.h"
#include "engine/core/log.h"
#include "tests/audio/audio_test_util.h"
#include "tests/support/test_support.h"

namespace {

const std::string FIXTURES = TEMBROOK_FIXTURES "/audio/";

}  // namespace

TEST(OggDecode, ARealOggBecomesTheRaw) {
  // tone_1khz.ogg: 0.5 s of a 1 kHz sine, amplitude 8192, mono, 48 kHz.
  TempDir dir;
  ASSERT_TRUE(decode_ogg_to_raw(FIXTURES + "tone_1khz.ogg", dir.file("p.raw")));
  std::vector<int16_t> s = read_samples(dir.file("p.raw"));
  // 0.5 s at 48 kHz mono is 24000 samples.
  ASSERT_EQ(s.size(), 24000u);
  // Lossy coding: the tone's amplitude within 5 %, nothing else of note.
  double amplitude = tone_amplitude(s, 1000, 23000, 1000, 48000);
  EXPECT_NEAR(amplitude, 8192, 0.05 * 8192);
  double residual = 0;
  // The first and last 1000 samples are left out, so 22000 samples are compared against an ideal
  // sine starting at phase zero.
  for (size_t i = 1000; i < 23000; ++i)
    residual += std::pow(s[i] - 8192 * std::sin(2 * M_PI * 1000 * i / 48000.0), 2);
  // The RMS difference must stay under 10 % of the amplitude, 819.2 here.
  EXPECT_LT(std::sqrt(residual / 22000), 0.1 * 8192);
}

TEST(OggDecode, AStereo44kStreamIsMixedToMono48k) {
  // tone_stereo_44k.ogg: 0.25 s, 1 kHz in both channels at 8192 (left)
  // and 4096 (right), 44.1 kHz.
  TempDir dir;
  ASSERT_TRUE(decode_ogg_to_raw(FIXTURES + "tone_stereo_44k.ogg", dir.file("p.raw")));
  std::vector<int16_t> s = read_samples(dir.file("p.raw"));
  // 0.25 s resampled from 44.1 kHz to 48 kHz gives 12000 samples, give or take 10.
  EXPECT_NEAR(static_cast<double>(s.size()), 12000, 10);
  // The mono mix averages the two channels: (8192 + 4096) / 2 = 6144.
  EXPECT_NEAR(tone_amplitude(s, 1000, 11000, 1000, 48000), 6144, 0.05 * 6144);
}

TEST(OggDecode, CorruptCutOrMissingLeavesNoRawAndSaysWhy) {
  TempDir dir;
  std::string whole = read_text(FIXTURES + "tone_1khz.ogg");
  // The first 3 KB of a real file: a header and a torn page.
  write_text(dir.file("torn.ogg"), whole.substr(0, 3000).replace(200, 50, std::string(50, '\xff')));
  write_text(dir.file("noise.ogg"), std::string(5000, 'x'));
  // The decoder alone would take these for a shorter recording.
  write_text(dir.file("cut.ogg"), whole.substr(0, whole.size() / 2));
  write_text(dir.file("more.ogg"), whole + std::string(300, 'x'));
  write_text(dir.file("empty.ogg"), "");
  const struct {
    const char* name;
    const char* why;
  } cases[] = {
      {"torn.ogg", "Couldn't find Ogg Vorbis data in"}, {"noise.ogg", "it is not Ogg"},
      {"cut.ogg", "its last page is cut"},              {"more.ogg", "is no page"},
      {"empty.ogg", "it is empty"},                     {"missing.ogg", "couldn't read"},
  };
  // Every case must fail, name its file in the reason, carry the expected phrase and leave no
  // p.raw.
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(decode_ogg_to_raw(dir.file(c.name), dir.file("p.raw"), &why)) << c.name;
    EXPECT_NE(why.find(dir.file(c.name)), std::string::npos) << why;
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    EXPECT_FALSE(std::filesystem::exists(dir.file("p.raw"))) << c.name;
  }
  // Only the five files written here should remain; missing.ogg was never made, so a sixth entry
  // would be something the decoder left.
  int files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 5) << "no temporary file left behind";
}

TEST(OpeningClip, DecodedOnceIntoTheDataRoot) {
  TempDataRoot root;
  // The clip is read from the install folder, but the wav is written under the data root.
  std::filesystem::copy_file(FIXTURES + "tone_stereo_44k.ogg", root.install() + "opening_clip.ogg");
  std::string wav = prepare_opening_clip();
  ASSERT_EQ(wav, root.root() + "opening_clip.wav");
  std::string bytes = read_text(wav);
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes[22], 2) << "the decoder's channel count";
  // Bytes 24 and 25 are the low half of the little-endian sample rate: the clip keeps its 44.1 kHz
  // rather than being resampled.
  EXPECT_EQ(static_cast<uint8_t>(bytes[24]) | static_cast<uint8_t>(bytes[25]) << 8, 44100);
  // 0.25 s at 44100 Hz is 11025 frames, each two channels of 2 bytes, after the 44-byte header.
  EXPECT_EQ(bytes.size(), 44u + 11025 * 4);

  // Made once: later calls use the file as it is.
  write_text(wav, "kept");
  // An existing wav is returned as it is, whatever it holds.
  EXPECT_EQ(prepare_opening_clip(), wav);
  EXPECT_EQ(read_text(wav), "kept");
  std::filesystem::remove(wav);
  std::filesystem::remove(root.install() + "opening_clip.ogg");
  // With neither the wav nor the ogg present, the result is an empty string.
  EXPECT_EQ(prepare_opening_clip(), "");
}
