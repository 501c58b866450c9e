/*
 * Exercises start-up behaviour through the engine and the command line: a fresh log on each init,
 * a single running instance, command dispatch with its exit codes, and the input level meter. Each
 * test works in its own temporary data root, so log and settings files come from a clean folder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/engine_init.h"
#include "app/rehearsal.h"
#include "engine/audio/audio_state.h"
#include "engine/performance/performance_state.h"
#include "engine/core/log.h"
#include "tests/support/test_support.h"


TEST(Startup, EngineInitOpensAFreshLog) {
  TempDataRoot data;
  write_text(data.root() + "output.txt", "old run\n");
  // engine_init returns 1 on success; by then it has truncated the previous output.txt and already
  // logged its own lines before the test adds "hello".
  ASSERT_EQ(engine_init(), 1);
  log_line("hello");
  log_close();
  std::string log = read_text(data.root() + "output.txt");
  EXPECT_EQ(log.find("old run"), std::string::npos);
  EXPECT_NE(log.find("couldn't read"), std::string::npos);  // no sound_info.dat here
  EXPECT_NE(log.find("hello\n"), std::string::npos);
}

TEST(Startup, SecondInstanceIsRefusedAndTouchesNothing) {
  TempDataRoot data;
  // The lock is held by this process, so the command-line run below finds the data root in use and
  // must stop before opening or truncating the log.
  InstanceLock first;
  ASSERT_TRUE(first.acquire());
  InstanceLock second;
  EXPECT_FALSE(second.acquire());

  write_text(data.root() + "output.txt", "the first instance's log\n");
  CliRun run = run_cli("decode-orchestra " + data.root());
  EXPECT_EQ(run.status, 1);
  // rfind with start 0 only matches at position 0, so this checks that the output begins with the
  // ALREADY_RUNNING text.
  EXPECT_EQ(run.out.rfind(ALREADY_RUNNING, 0), 0u) << run.out;
  EXPECT_EQ(run.out.find(".exe"), std::string::npos) << run.out;  // a Linux program names no Windows one
  EXPECT_EQ(read_text(data.root() + "output.txt"), "the first instance's log\n");

  first.release();
  // Releasing the first lock frees it at once, so the refused instance can now take it.
  EXPECT_TRUE(second.acquire());
}

TEST(Startup, CommandLineListsCommandsAndRefusesUnknownOnes) {
  TempDataRoot data;
  // Exit status 0 for help and for a known command, 2 for an unknown one; settings reports the
  // temporary root as its data root.
  CliRun help = run_cli("help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("settings"), std::string::npos);

  CliRun unknown = run_cli("no-such-command");
  EXPECT_EQ(unknown.status, 2);

  CliRun settings = run_cli("settings");
  EXPECT_EQ(settings.status, 0) << settings.out;
  EXPECT_NE(settings.out.find("data root: " + data.root()), std::string::npos);
}

// The input bar fills with the soloist's level: empty in silence, nearly
// full for a tone near full scale, and a tenth of full scale (one decade)
// three quarters of the way.
TEST(Startup, InputLevelRisesWithTheSoloist) {
  struct Case {
    double amplitude;
    float low, high;
  };
  // Amplitude 0 writes all-zero samples, so both bounds are exactly 0.
  for (const Case& c : {Case{0, 0, 0}, Case{0.1, 0.7f, 0.8f}, Case{0.95, 0.95f, 1}}) {
    // Fills 512 samples of a sine at 0.3 radians per sample, scaled from the amplitude to the
    // 16-bit range; captured_8k is then set to 512 so input_level reads exactly these samples.
    for (int i = 0; i < 512; ++i)
      audio.recording.solo[i] = static_cast<int16_t>(c.amplitude * 32767 * std::sin(0.3 * i));
    performance.captured_8k.store(512);
    const float level = input_level();
    EXPECT_GE(level, c.low) << c.amplitude;
    EXPECT_LE(level, c.high) << c.amplitude;
  }
  // Resets the shared capture count so later tests start with nothing captured.
  performance.captured_8k.store(0);
}
