// The microphone set-up without a sound card: the room's spectrum from a
// recording, the room kept and then used by the listening, the calibration
// kept per sound card, and the tests that cannot start saying why.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "app/sound_setup.h"
#include "engine/listening/background.h"
#include "engine/listening/model_files.h"
#include "engine/listening/take_spectrum.h"
#include "tests/support/test_support.h"

namespace {

// 8 kHz samples of a sine at `hz`, plus a constant offset a microphone
// might have.
std::vector<int16_t> tone(double hz, int frames, double amplitude, int offset = 0) {
  std::vector<int16_t> s(static_cast<size_t>(frames + 1) * FRAME_SAMPLES);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<int16_t>(offset + amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / 8000));
  return s;
}

TEST(RoomSpectrum, IsTheMeanOfNormalisedFrameSpectraAndIgnoresLevelAndOffset) {
  // 1000 Hz lies on bin 128 (7.8125 Hz a bin).
  const std::vector<int16_t> quiet = tone(1000, 20, 300);
  const std::vector<int16_t> loud = tone(1000, 20, 9000, 2000);
  const std::vector<float> a = room_spectrum(quiet.data(), 20);
  const std::vector<float> b = room_spectrum(loud.data(), 20);
  ASSERT_EQ(a.size(), static_cast<size_t>(NUM_BINS));
  EXPECT_NEAR(std::accumulate(a.begin(), a.end(), 0.0), 1.0, 1e-4);
  EXPECT_EQ(std::max_element(a.begin(), a.end()) - a.begin(), 128);
  // A quiet room and a loud one of the same colour give the same spectrum;
  // the offset (DC) is not part of the room.
  for (int k = 0; k < NUM_BINS; ++k) EXPECT_NEAR(a[k], b[k], 1e-4) << "bin " << k;
  EXPECT_LT(b[0], 1e-4);

  const std::vector<int16_t> silence(21 * FRAME_SAMPLES, 0);
  EXPECT_TRUE(room_spectrum(silence.data(), 20).empty());
}

TEST(RoomBackground, TheRoomMeasuredHereIsWhatTheListeningUses) {
  TempDataRoot data;
  std::string installed = "0.5\n";
  for (int k = 1; k < NUM_BINS; ++k) installed += "0.001\n";
  write_text(data.install() + "background.dat", installed);
  use_untrained_models();
  EXPECT_FLOAT_EQ(background.spectrum[0], 0.5f);  // the installation's, with no room measured

  const std::vector<int16_t> hum = tone(250, 30, 2000);
  const std::vector<float> room = room_spectrum(hum.data(), 30);
  ASSERT_TRUE(write_room_background(room));
  use_untrained_models();
  for (int k = 0; k < NUM_BINS; ++k) EXPECT_NEAR(background.spectrum[k], room[k], 1e-6f * (1 + room[k])) << k;
}

TEST(MicCalibration, IsKeptForTheSoundCardItWasMeasuredOn) {
  TempDataRoot data;
  float levels[MIC_STEPS], read[MIC_STEPS];
  for (int i = 0; i < MIC_STEPS; ++i) levels[i] = 0.001f * static_cast<float>((i + 1) * (i + 1));
  EXPECT_FALSE(read_calibration("ALSA: USB Audio (hw:1,0)", read));
  ASSERT_TRUE(write_calibration("ALSA: USB Audio (hw:1,0)", levels));
  ASSERT_TRUE(read_calibration("ALSA: USB Audio (hw:1,0)", read));
  for (int i = 0; i < MIC_STEPS; ++i) EXPECT_FLOAT_EQ(read[i], levels[i]);
  // Another card's steps are not these.
  EXPECT_FALSE(read_calibration("ALSA: HDA Intel PCH: ALC (hw:0,0)", read));
}

TEST(SetupTests, ThatCannotStartSayWhyAndLeaveNothingRunning) {
  TempDataRoot data;  // an empty installation: no balance check
  const struct {
    SETUP_TEST test;
    const char* why;
  } cases[] = {
      {SETUP_TEST::FEEDBACK, "Couldn't access audio test file"},
      {SETUP_TEST::SOUND_CHECK, "The microphone's volume steps are not calibrated for no such card yet."},
      {SETUP_TEST::LOUDNESS, SAMPLING_PROBLEM},
      {SETUP_TEST::ROOM, SAMPLING_PROBLEM},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(setup_test_start(c.test, "no such card", &why));
    EXPECT_EQ(why, c.why);
    EXPECT_FALSE(setup_test_running());
    EXPECT_FALSE(setup_test_poll().running);
  }
}

}  // namespace
