// The room test of the set-up dialogs on a real audio API: a JACK server of
// the test's own, and a client that plays a known "room" into Tembrook's
// input while the test plays its noise into the room (nothing carries it
// back here). Its own program: PortAudio must find the server at start.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "app/sound_setup.h"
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

}  // namespace

TEST(JackRoomTest, MeasuresTheRoomsLevelAndColourAndKeepsIt) {
  TempDataRoot data;
  JackServer server;
  std::string why;
  ASSERT_TRUE(server.start(1024, &why)) << why;
  JackPlayer room;
  ASSERT_TRUE(room.open(server.name(), &why)) << why;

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
