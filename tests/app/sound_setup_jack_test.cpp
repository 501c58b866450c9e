// The window's sound-card tools on a real audio API: one JACK server for
// the program (PortAudio must find it at start and cannot survive it
// going), and a client in it that plays into Tembrook's input and records
// its outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "app/audio_devices.h"
#include "app/engine_init.h"
#include "app/piece_load.h"
#include "app/sound_setup.h"
#include "app/vocoder_test.h"
#include "engine/audio/ogg_decode.h"
#include "tests/support/jack_harness.h"
#include "tests/support/test_support.h"

namespace {

constexpr const char* JACK_DEVICE = "JACK Audio Connection Kit: system";

// A hum at 125 Hz (bin 16 of the 7.8125 Hz bins) 40 dB below full scale.
std::vector<int16_t> hum(double secs) {
  std::vector<int16_t> s(static_cast<size_t>(secs * 48000));
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(std::lround(328 * std::sin(2 * M_PI * 125 * i / 48000.0)));
  return s;
}

JackServer* server = nullptr;

class JackServerForTheProgram : public ::testing::Environment {
 public:
  void SetUp() override {
    server = new JackServer;
    std::string why;
    ASSERT_TRUE(server->start(1024, &why)) << why;
  }
  void TearDown() override {
    delete server;
    server = nullptr;
  }
};
const auto* const jack_environment = ::testing::AddGlobalTestEnvironment(new JackServerForTheProgram);

}  // namespace

TEST(JackRoomTest, MeasuresTheRoomsLevelAndColourAndKeepsIt) {
  TempDataRoot data;
  std::string why;
  JackPlayer room;
  ASSERT_TRUE(room.open(server->name(), &why)) << why;

  ASSERT_TRUE(setup_test_start(SETUP_TEST::ROOM, JACK_DEVICE, &why)) << why;
  ASSERT_TRUE(room.play_into_tembrook(hum(10), 20000));
  SETUP_PROGRESS p;
  for (int waited = 0; waited < 20000 && (p = setup_test_poll()).running; waited += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(p.running);
  EXPECT_EQ(p.frames, ROOM_QUIET_FRAMES + ROOM_NOISE_FRAMES);
  const SETUP_RESULT r = setup_test_stop("default");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_NEAR(r.room_db, 40.0, 1.0);
  // The noise is played 20 dB below full scale and does not come back: what
  // is heard meanwhile is the room, 20 dB further down.
  EXPECT_NEAR(r.return_db, 20.0, 1.0);

  std::ifstream kept(room_background_path());
  std::vector<float> spectrum{std::istream_iterator<float>(kept), std::istream_iterator<float>()};
  ASSERT_EQ(spectrum.size(), static_cast<size_t>(NUM_BINS));
  EXPECT_EQ(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin(), 16);
}

// The phase vocoder test plays the piece's orchestra on the window's sound
// card, at the rate set.
TEST(JackVocoderTest, TheOrchestraIsHeardOnTheWindowsSoundCard) {
  TempDataRoot data;
  const std::string folder = data.root() + "scores/chorale/";
  std::filesystem::create_directories(folder);
  for (const auto& f : std::filesystem::directory_iterator(std::filesystem::path(TEMBROOK_FIXTURES) / "rendered"))
    if (f.path().filename().string().rfind("chorale.", 0) == 0)
      std::filesystem::copy_file(f.path(), folder + f.path().filename().string());
  ASSERT_TRUE(decode_orchestra(folder + "chorale"));
  ASSERT_EQ(engine_init(), 1);
  PIECE_LOAD load;
  load.folder = folder;
  load.tag = "chorale";
  load.orchestra = true;
  std::string why;
  ASSERT_TRUE(load_piece(load, &why)) << why;

  set_window_device(JACK_DEVICE);
  JackPlayer ears;
  ASSERT_TRUE(ears.open(server->name(), &why)) << why;
  ASSERT_TRUE(start_vocoder_test(2.0f, &why)) << why;
  ASSERT_TRUE(ears.listen_to_tembrook(20000));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const float reached = vocoder_test_position();
  stop_vocoder_test();
  ears.close();
  // About 1.8 s of 1.5 s heard at rate 2 (the ears connect a little late).
  EXPECT_GT(reached, 2.0f);
  double energy = 0;
  for (float v : ears.left()) energy += v * v;
  EXPECT_GT(energy / std::max<size_t>(1, ears.left().size()), 1e-5) << ears.left().size() << " samples";
}
