// The sound-card path end to end on a real audio API: each test starts its
// own JACK server (dummy driver, 48 kHz), and a small JACK client plays the
// rendered soloist into Tembrook's input port and records its outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/portaudio_device.h"
#include "tests/support/jack_harness.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* JACK_DEVICE = "\"JACK Audio Connection Kit: system\"";

std::vector<int16_t> read_48k(const std::string& path) {
  const std::string bytes = read_text(path);
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

double number_after(const std::string& text, const std::string& pattern) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(pattern))) return NAN;
  return std::stod(m[1]);
}

std::future<CliRun> run_cli_async(const std::string& args) {
  return std::async(std::launch::async, run_cli, args);
}

}  // namespace

class JackLive : public ::testing::Test {
 protected:
  void SetUp() override {
    install_rendered_take(data_.root());
    const CliRun decode = run_cli("decode-orchestra " + data_.root() + "scores/chorale");
    ASSERT_EQ(decode.status, 0) << decode.out;
  }
  std::string take(const std::string& name, const char* ext) const {
    return data_.root() + "audio/default/chorale/" + name + "." + ext;
  }
  TempDataRoot data_;
};

// The same soloist through JACK and through the file device: the orchestra
// keeps with it as closely, and the device never runs dry.
TEST_F(JackLive, RehearsalThroughJackMatchesTheFileDevice) {
  const std::vector<int16_t> solo = read_48k(take("chorale.000", "48k"));
  ASSERT_GT(solo.size(), 20u * 48000);
  for (const int period : {1024, 256}) {
    SCOPED_TRACE("period " + std::to_string(period));
    JackServer server;
    std::string why;
    ASSERT_TRUE(server.start(period, &why)) << why;
    JackPlayer player;
    ASSERT_TRUE(player.open(server.name(), &why)) << why;
    // The follower ends the take at the range's last note; the stop is
    // there only should it not.
    auto live = run_cli_async(std::string("rehearse chorale --live --device ") + JACK_DEVICE +
                              " --soloist chorale.000 --stop-after 40");
    ASSERT_TRUE(player.play_into_tembrook(solo, 20000)) << live.get().out;
    const CliRun run = live.get();
    player.close();
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("stopped by the user"), std::string::npos) << run.out;
    // Xruns: the server names the client it found unfinished. How often
    // depends on the machine's load more than on Tembrook, so the counts are
    // reported below, not judged.
    const int tembrook_late = server.late_cycles("tembrook");
    const int others_late = server.late_cycles("") - tembrook_late;
    EXPECT_EQ(number_after(run.out, R"(device buffers (\d+))"), period) << run.out;
    // The orchestra was heard at the other end, levelled near full scale
    // (a peak of -3 dBFS, give or take what the stretching adds) and never
    // clipped.
    float loudest = 0;
    double energy = 0;
    for (float v : player.left()) loudest = std::max(loudest, std::fabs(v)), energy += double(v) * v;
    EXPECT_GT(loudest, 0.35f);
    EXPECT_LT(loudest, 0.999f);
    std::printf("period %d: the orchestra heard peaks at %.1f dBFS, RMS %.1f dBFS\n", period,
                20 * std::log10(loudest), 10 * std::log10(energy / std::max<size_t>(1, player.left().size())));

    const double offset = number_after(run.out, R"(offset (\d+) samples)");
    const double live_median = number_after(run.out, R"(rehearse: coincident=\d+ median_ms=(\S+))");
    const CliRun file = run_cli("rehearse chorale --soloist chorale.000 --offset " +
                                std::to_string(static_cast<int>(offset)));
    ASSERT_EQ(file.status, 0) << file.out;
    const double file_median = number_after(file.out, R"(rehearse: coincident=\d+ median_ms=(\S+))");
    EXPECT_NEAR(live_median, file_median, 10.0) << run.out << file.out;
    std::printf("period %d: live median %.1f ms, file device %.1f ms, offset %.0f; xruns: Tembrook saw %.0f, "
                "the server found Tembrook late %d times and others %d; largest callback %.3f ms\n",
                period, live_median, file_median, offset, number_after(run.out, R"(xruns (\d+))"), tembrook_late,
                others_late, number_after(run.out, R"(largest callback (\S+) ms)"));
  }
}

TEST_F(JackLive, AServerThatVanishesEndsThePerformanceWithCode2AndKeepsTheTake) {
  const std::vector<int16_t> solo = read_48k(take("chorale.000", "48k"));
  JackServer server;
  std::string why;
  ASSERT_TRUE(server.start(1024, &why)) << why;
  JackPlayer player;
  ASSERT_TRUE(player.open(server.name(), &why)) << why;
  auto live = run_cli_async(std::string("rehearse chorale --live --device ") + JACK_DEVICE + " --stop-after 40");
  ASSERT_TRUE(player.play_into_tembrook(solo, 20000)) << live.get().out;
  std::this_thread::sleep_for(std::chrono::seconds(4));
  player.close();
  server.kill_now();
  const auto began = std::chrono::steady_clock::now();
  const CliRun run = live.get();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
  EXPECT_EQ(run.status, 2) << run.out;
  EXPECT_NE(run.out.find(std::string("rehearse: ") + JACK_SERVER_STOPPED), std::string::npos) << run.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(run.out, m, std::regex(R"(take (chorale\.\d{3}): (\d+) frames)"))) << run.out;
  EXPECT_GT(std::stoi(m[2]), 100);  // four seconds of it
  EXPECT_GT(fs::file_size(take(m[1], "raw")), 100u * 512);
  EXPECT_TRUE(fs::exists(take(m[1], "times")));
}

TEST(JackAbsent, NoServerAndNoDeviceSayWhyAndWriteNothing) {
  TempDataRoot data;
  install_rendered_take(data.root());
  setenv("JACK_DEFAULT_SERVER", "tembrook-test-no-such-server", 1);
  if (run_cli("devices").out.find(" 1  File device") == std::string::npos) {
    unsetenv("JACK_DEFAULT_SERVER");
    GTEST_SKIP() << "this machine has an audio device";
  }
  size_t files_before = 0;
  for (const auto& e : fs::recursive_directory_iterator(data.root() + "audio")) files_before += e.is_regular_file();
  const CliRun run = run_cli("rehearse chorale --live");
  unsetenv("JACK_DEFAULT_SERVER");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Tembrook requires an audio device"), std::string::npos) << run.out;
  size_t files_after = 0;
  for (const auto& e : fs::recursive_directory_iterator(data.root() + "audio")) files_after += e.is_regular_file();
  EXPECT_EQ(files_after, files_before);
}

// Output connected to input: JACK hands a client's own output back one
// cycle later, so the round trip is exactly one period, and PortAudio's
// report says the same.
TEST(JackLatency, ALoopFromOutputToInputIsMeasuredToTheSample) {
  TempDataRoot data;
  for (const int period : {1024, 256}) {
    SCOPED_TRACE("period " + std::to_string(period));
    JackServer server;
    std::string why;
    ASSERT_TRUE(server.start(period, &why)) << why;
    JackPlayer cable;
    ASSERT_TRUE(cable.open(server.name(), &why)) << why;
    auto measured = run_cli_async(std::string("latency --device ") + JACK_DEVICE);
    ASSERT_TRUE(cable.loop_tembrook(20000)) << measured.get().out;
    const CliRun run = measured.get();
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("8 of 8 clicks heard, spread 0 samples"), std::string::npos) << run.out;
    EXPECT_EQ(number_after(run.out, R"(round_trip=(\d+))"), period) << run.out;
    EXPECT_EQ(number_after(run.out, R"(difference=(-?\d+))"), 0) << run.out;
  }
}

// The microphone test's two steps through JACK. The orchestra excerpt itself
// played into the microphone in step 1, then the orchestra leaking back
// whole in step 2: the soloist is exactly as loud as the leak (0 nepers),
// which scores a third; with no leak at all the score is 1.
TEST(JackMicTest, ScoresTheLeakAgainstTheSoloist) {
  TempDataRoot data;
  fs::copy_file(std::string(TEMBROOK_SOURCE_DIR) + "/data/balance_check.48k", data.install() + "balance_check.48k");
  const std::vector<int16_t> orchestra = read_48k(data.install() + "balance_check.48k");
  for (const bool leak : {true, false}) {
    SCOPED_TRACE(leak ? "leak" : "no leak");
    JackServer server;
    std::string why;
    ASSERT_TRUE(server.start(1024, &why)) << why;
    JackPlayer player;
    ASSERT_TRUE(player.open(server.name(), &why)) << why;
    auto test = run_cli_async(std::string("mic-test --seconds 5 --device ") + JACK_DEVICE);
    ASSERT_TRUE(player.play_into_tembrook(orchestra, 20000)) << test.get().out;
    ASSERT_TRUE(player.wait_for_tembrook_gone(20000)) << test.get().out;
    if (leak) {
      ASSERT_TRUE(player.loop_tembrook(20000)) << test.get().out;
    }
    const CliRun run = test.get();
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NEAR(number_after(run.out, R"(score=(\S+))"), leak ? 1 / 3.0 : 1.0, 0.03) << run.out;
  }
}
