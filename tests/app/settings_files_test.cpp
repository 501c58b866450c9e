/*
 * Tests reading and writing the settings files: "parms.mix", the installation's binary
 * "sound_info.dat", "preferences", "player_state.dat" and each player's mic level. The readers
 * fill the global settings, and a missing or unreadable value falls back to its default rather
 * than to the value held before. mix_file builds a valid six-line "parms.mix" so that each case
 * changes one line only.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "app/settings_files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"
#include "tests/support/test_support.h"

namespace {

// A valid "parms.mix" with one line replaced.
std::string mix_file(int line, const std::string& replacement) {
  std::string lines[6] = {"0.7 0.2 0.3", "0.8 0.4 0.6", "0.9 0.1 0.9", "1.1 0.3 0.7",
                          "445.0 0 0 5 1", "0.8"};
  // The line number is counted from 1.
  lines[line - 1] = replacement;
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

}  // namespace

TEST(MixSettings, EachValueKeepsItsDefaultOutsideItsRange) {
  TempDataRoot data;
  // Range ends: tuning is exclusive at both ends, balance inclusive.
  struct {
    int line;
    const char* text;
    float tuning;
    int accomp_on_speakers;
    int rate_48k;
    int delay;
    int pluck;
    float volume0;
    float balance0;
    float mic;
  } cases[] = {
      {5, "470.0 0 0 5 1", 440.0f, 0, 0, 5, 1, 0.7f, 0.2f, 0.8f},
      {5, "469.5 0 0 5 1", 469.5f, 0, 0, 5, 1, 0.7f, 0.2f, 0.8f},
      {5, "420.0 0 0 5 1", 440.0f, 0, 0, 5, 1, 0.7f, 0.2f, 0.8f},
      {5, "445.0 2 0 5 1", 445.0f, 1, 0, 5, 1, 0.7f, 0.2f, 0.8f},  // later values still read
      {5, "445.0 0 0 19 1", 445.0f, 0, 0, 19, 1, 0.7f, 0.2f, 0.8f},
      {5, "445.0 0 0 20 1", 445.0f, 0, 0, 0, 1, 0.7f, 0.2f, 0.8f},
      // A volume the file cannot hold keeps the default: unit gain.
      {1, "2.0 1.0 0.3", 445.0f, 0, 0, 5, 1, 1.0f, 1.0f, 0.8f},
      {1, "0.0 1.01 0.3", 445.0f, 0, 0, 5, 1, 1.0f, 0.5f, 0.8f},
      {6, "0", 445.0f, 0, 0, 5, 1, 0.7f, 0.2f, 1.0f},
      {6, "1.0", 445.0f, 0, 0, 5, 1, 0.7f, 0.2f, 1.0f},
      {6, "0.05", 445.0f, 0, 0, 5, 1, 0.7f, 0.2f, 0.05f},
  };
  // Each case rewrites the file and reads it again, so no case depends on the one before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write_text(data.root() + "parms.mix", mix_file(c.line, c.text));
    read_mix_settings();
    EXPECT_FLOAT_EQ(settings.tuning, c.tuning);
    EXPECT_EQ(settings.accomp_on_speakers, c.accomp_on_speakers);
    EXPECT_EQ(settings.rate_48k, c.rate_48k);
    EXPECT_EQ(settings.delay_secs, c.delay);
    EXPECT_EQ(settings.pluck_marker, c.pluck);
    EXPECT_FLOAT_EQ(settings.mix[0].volume, c.volume0);
    EXPECT_FLOAT_EQ(settings.mix[0].balance, c.balance0);
    EXPECT_FLOAT_EQ(settings.mix[3].volume, 1.1f);
    EXPECT_FLOAT_EQ(settings.mic_level, c.mic);
  }
}

TEST(MixSettings, MissingOrCutShortFileKeepsDefaults) {
  TempDataRoot data;
  // Set away from the default to show that a missing file restores 440 instead of keeping 460.
  settings.tuning = 460;
  read_mix_settings();
  EXPECT_FLOAT_EQ(settings.tuning, 440.0f);
  EXPECT_FLOAT_EQ(settings.mix[2].pan, 0.5f);

  // Values before the unreadable token are kept; everything after it, including the mic level,
  // takes its default.
  write_text(data.root() + "parms.mix", "0.7 0.2 0.3\n0.8 oops\n");
  read_mix_settings();
  EXPECT_FLOAT_EQ(settings.mix[0].volume, 0.7f);
  EXPECT_FLOAT_EQ(settings.mix[1].volume, 0.8f);
  EXPECT_FLOAT_EQ(settings.mix[1].balance, 0.5f);
  EXPECT_FLOAT_EQ(settings.mic_level, 1.0f);
}

TEST(MixSettings, WriteThenReadRoundTrips) {
  TempDataRoot data;
  read_mix_settings();
  settings.mix[1] = {1.5f, 0.25f, 0.75f};
  settings.tuning = 442.5f;
  settings.accomp_on_speakers = 0;
  settings.delay_secs = 7;
  settings.mic_level = 0.6f;
  ASSERT_TRUE(write_mix_settings());
  // The writer puts one value per line with six decimals; the first three lines are mix[0]'s
  // defaults of 1, 0.5 and 0.5.
  EXPECT_EQ(read_text(data.root() + "parms.mix").substr(0, 27), "1.000000\n0.500000\n0.500000\n");
  SETTINGS written = settings;
  read_mix_settings();
  EXPECT_FLOAT_EQ(settings.mix[1].balance, written.mix[1].balance);
  EXPECT_FLOAT_EQ(settings.tuning, 442.5f);
  EXPECT_EQ(settings.accomp_on_speakers, 0);
  EXPECT_EQ(settings.delay_secs, 7);
  EXPECT_FLOAT_EQ(settings.mic_level, 0.6f);
}

TEST(MixSettings, AFileThatCannotBeWrittenIsReported) {
  TempDataRoot data;
  setenv("TEMBROOK_DATA", (data.root() + "no-such-folder/").c_str(), 1);
  // paths_reset makes the new data folder take effect, so the write targets a folder that does not
  // exist.
  paths_reset();
  EXPECT_FALSE(write_mix_settings());
}

TEST(SoundInfo, LogsOutputRateFirst) {
  TempDataRoot data;
  unsigned char bytes[15] = {};
  float input = 44100, output = 48000;
  // Input rate comes first in the file, then output rate; the log prints output first.
  std::memcpy(bytes, &input, 4);  // the machine is little-endian, like the file
  std::memcpy(bytes + 4, &output, 4);
  write_text(data.install() + "sound_info.dat", std::string(reinterpret_cast<char*>(bytes), 15));
  log_capture_begin();
  read_sound_info();
  EXPECT_STREQ(log_capture_text(), "output sr = 48000.000000 input sr = 44100.000000\n");
  log_capture_end();
  EXPECT_FLOAT_EQ(settings.input_sr, 44100);
}

TEST(SoundInfo, MissingFileKeepsDefaults) {
  TempDataRoot data;
  settings.input_sr = 1;
  log_capture_begin();
  read_sound_info();
  std::string expected = "couldn't read " + data.install() + "sound_info.dat --- using defaults\n";
  EXPECT_EQ(log_capture_text(), expected);
  log_capture_end();
  // A missing file resets both rates to 48000 even after input_sr was set to 1.
  EXPECT_FLOAT_EQ(settings.input_sr, 48000);
  EXPECT_FLOAT_EQ(settings.output_sr, 48000);
}

TEST(Preferences, MissingMeansPlayTheIntro) {
  TempDataRoot data;
  settings.audio_intro = 0;
  read_preferences();
  // With no preferences file, the intro is played.
  EXPECT_EQ(settings.audio_intro, 1);
  settings.audio_intro = 0;
  ASSERT_TRUE(write_preferences());
  EXPECT_EQ(read_text(data.root() + "preferences"), "audio_intro = 0\n");
  settings.audio_intro = 1;
  read_preferences();
  EXPECT_EQ(settings.audio_intro, 0);
}

TEST(PlayerState, NamesWithSpacesSurvive) {
  TempDataRoot data;
  ASSERT_TRUE(write_player_state("Anne Sophie M", "bach_partita", {1, 4}, {37, 4}));
  // One value per line is what lets names with spaces come back whole.
  EXPECT_EQ(read_text(data.root() + "player_state.dat"), "Anne Sophie M\nbach_partita\n1/4 37/4\n");
  std::string player, tag;
  ASSERT_TRUE(read_player_state(&player, &tag));
  EXPECT_EQ(player, "Anne Sophie M");
  EXPECT_EQ(tag, "bach_partita");
}

TEST(MicLevel, PerPlayerAndOnlyForPlainNames) {
  TempDataRoot data;
  ASSERT_TRUE(write_mic_level("Anne Sophie", 12));
  // The level is kept in the player's own audio folder.
  EXPECT_EQ(read_text(data.root() + "audio/Anne Sophie/mic_level.dat"), "miclevel = 12\n");
  int level = 0;
  ASSERT_TRUE(read_mic_level("Anne Sophie", &level));
  EXPECT_EQ(level, 12);
  // Names such as ".." that would leave the audio folder are refused for both writing and reading.
  EXPECT_FALSE(write_mic_level("../escape", 3));
  EXPECT_FALSE(read_mic_level("..", &level));
}
