// The command line as a newcomer meets it: options anywhere, help for every
// command, and the status and message of a line it cannot read.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

TEST(CommandLine, ReadsItsLineAsANewcomerWritesIt) {
  TempDataRoot data;
  TempDir other;
  struct Case {
    std::string args;
    int status;
    std::string shows;
  };
  const std::vector<Case> cases = {
      {"--data-root " + other.path() + " settings", 0, "data root: " + other.path()},
      {"settings --data-root " + other.path(), 0, "data root: " + other.path()},
      {"--data-root=" + other.path() + " settings", 0, "data root: " + other.path()},
      {"settings --verbose", 0, "data root: " + data.root()},
      {"--data-root", 2, "--data-root needs a folder"},
      {"", 2, "usage: tembrook-cli"},
      {"-h", 0, "help COMMAND"},
      {"--help", 0, "commands:"},
      {"help follow", 0, "usage: tembrook-cli follow PIECE TAKE"},
      {"help follow", 0, "example:\n  tembrook-cli follow demo demo.000"},
      {"help no-such", 2, "unknown command \"no-such\""},
      {"no-such", 2, "unknown command \"no-such\""},
      // Help before anything else: no piece named "-h", no folder "--help".
      {"piece-info -h", 0, "usage: tembrook-cli piece-info PIECE"},
      {"decode-orchestra --help", 0, "usage: tembrook-cli decode-orchestra PIECE"},
      {"follow demo demo.000 --from 1+0/1 -h", 0, "TAKE              a take of the player"},
      {"--version", 0, "tembrook-cli 0."},
      // A line a command cannot read: what is wrong, then its usage.
      {"follow demo", 2, "follow: too few words\nusage: tembrook-cli follow PIECE TAKE"},
      {"follow demo demo.000 --frm 1+0/1", 2, "follow: no option --frm"},
      {"follow demo demo.000 extra", 2, "follow: unexpected word \"extra\""},
      {"evaluate demo demo.000 --from", 2, "evaluate: --from needs a value"},
      // An unknown option is named as such wherever it stands, last included.
      {"follow demo demo.000 --bogus", 2, "follow: no option --bogus"},
      {"devices --bogus 1", 2, "devices: no option --bogus\nusage: tembrook-cli devices"},
      {"play demo demo.000 --bogus", 2, "play: no option --bogus"},
      {"latency --bogus", 2, "latency: no option --bogus"},
      {"mic-test --bogus 3", 2, "mic-test: no option --bogus"},
      {"rehearse demo --soloist demo.000 --truth-column x", 2, "--truth-column names a column of the --truth"},
      {"stretch demo out.wav", 2, "stretch: --rate is needed"},
      {"train demo add", 2, "train: add needs the takes to add"},
      {"settings now", 2, "settings: it takes no words"},
      // A newcomer's first rehearsal, before the demo is there.
      {"rehearse demo --soloist demo.000", 1, "tools/install-demo installs the demo piece"},
  };
  for (const Case& c : cases) {
    const CliRun run = run_cli(c.args);
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.out;
    EXPECT_NE(run.out.find(c.shows), std::string::npos) << c.args << "\n" << run.out;
  }
}

// Every command the list names has its own help: its usage and an example.
TEST(CommandLine, EveryCommandHasHelpWithAnExample) {
  TempDataRoot data;
  const CliRun list = run_cli("help");
  ASSERT_EQ(list.status, 0);
  std::istringstream lines(list.out.substr(list.out.find("commands:\n") + 10));
  std::string line;
  int commands = 0;
  while (std::getline(lines, line) && line.rfind("  ", 0) == 0) {
    const std::string name = line.substr(2, line.find(' ', 2) - 2);
    const CliRun help = run_cli(name + " -h");
    EXPECT_EQ(help.status, 0) << name;
    EXPECT_EQ(help.out.rfind("usage: tembrook-cli " + name, 0), 0u) << help.out;
    EXPECT_NE(help.out.find("example:\n  tembrook-cli " + name), std::string::npos) << help.out;
    // Every option of the usage is explained.
    const std::string usage = help.out.substr(0, help.out.find("\n\n"));
    for (size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at + 2)) {
      const size_t end = usage.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
      const std::string option = usage.substr(at, end - at);
      EXPECT_NE(help.out.find("\n  " + option + " "), std::string::npos) << name << ": " << option << "\n" << help.out;
    }
    ++commands;
  }
  EXPECT_GT(commands, 0) << list.out;
}

// The installation's sound_info.dat holds the default rates, so a run does
// not report it missing.
TEST(CommandLine, TheShippedSoundInfoGivesTheDefaultRates) {
  TempDataRoot data;
  setenv("TEMBROOK_INSTALL", TEMBROOK_SOURCE_DIR "/data", 1);
  const CliRun run = run_cli("--verbose settings");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("output sr = 48000.000000 input sr = 48000.000000"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("couldn't read"), std::string::npos) << run.out;
}
