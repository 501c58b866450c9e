// The command line under hostile or unlucky conditions: another instance,
// a data root it cannot lock, names and tags no path should be made of.
// Whatever happens, a command ends with a message and status 1 or 2,
// never an abort, and writes nothing it was not asked to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/engine_init.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Lists the names of a folder's entries. A missing or unreadable folder gives an empty list
// through the error code instead of throwing, so a check that nothing was written can compare
// against an empty vector even when the folder was never made.
std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename());
  return names;
}

// Each test gets its own data root with a copy of the sonatina fixture under scores, so the tag
// sonatina resolves there.
class Robustness : public ::testing::Test {
 protected:
  TempDataRoot data;
  void SetUp() override {
    fs::create_directories(data.root() + "scores");
    fs::copy(fs::path(TEMBROOK_FIXTURES) / "pieces" / "sonatina", data.root() + "scores/sonatina");
  }
};

// The lock is held in this test process, while each command runs as a separate process against the
// same data root.
TEST_F(Robustness, ALockHeldElsewhereIsToldApartFromOneThatCannotBeMade) {
  {
    InstanceLock first;
    ASSERT_TRUE(first.acquire());
    // A log written as the running instance's own; neither the refused command nor the readers may
    // touch it.
    write_text(data.root() + "output.txt", "the first instance's log\n");
    // A command that writes is refused, naming the data root; one that only
    // reads runs beside the first and leaves its log alone.
    CliRun refused = run_cli("decode-orchestra " + data.root() + "scores/sonatina");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, std::string(ALREADY_RUNNING) +
                               ": another Tembrook is using the data root " + data.root() + "\n");
    for (const char* reader : {"settings", "piece-info sonatina"}) {
      CliRun run = run_cli(reader);
      EXPECT_EQ(run.status, 0) << reader << "\n" << run.out;
    }
    EXPECT_EQ(read_text(data.root() + "output.txt"), "the first instance's log\n");
  }

  // Three roots where no lock file can be made: a plain file in place of the root folder, a folder
  // already standing where the lock file goes, and a lock path that is a symlink to a path that
  // does not exist. The expected messages carry the system's error text.
  TempDir elsewhere;
  write_text(elsewhere.file("a-file"), "not a folder\n");
  fs::create_directories(elsewhere.file("locked/tembrook.lock"));
  fs::create_directories(elsewhere.file("linked"));
  fs::create_symlink(elsewhere.file("outside"), elsewhere.file("linked/tembrook.lock"));
  struct Case {
    std::string root, message;
  } cases[] = {
      {elsewhere.file("a-file"), "the data root " + elsewhere.file("a-file") + "/ is not a folder"},
      {elsewhere.file("locked"), "couldn't create the lock file " + elsewhere.file("locked") +
                                     "/tembrook.lock: Is a directory"},
      {elsewhere.file("linked"), "couldn't create the lock file " + elsewhere.file("linked") +
                                     "/tembrook.lock: Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    CliRun run = run_cli("import-take sonatina x.wav --data-root " + c.root);
    EXPECT_EQ(run.status, 1) << c.root;
    EXPECT_EQ(run.out, c.message + "\n");
    // settings only reads, so it exits with status 0 even on a root where no lock can be made.
    CliRun settings = run_cli("settings --data-root " + c.root);
    EXPECT_EQ(settings.status, 0) << settings.out;
  }
  // The symlink's target was never followed, so nothing was created outside the root.
  EXPECT_FALSE(fs::exists(elsewhere.file("outside")));
}

TEST_F(Robustness, AReadOnlyDataRootIsNamedAsSuch) {
  TempDir dir;
  std::string root = dir.file("ro");
  fs::create_directories(root);
  // The parent stays enterable by others so that the unprivileged user below can reach the
  // read-only root.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(root, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  // Permissions bind everyone but root: run as nobody then.
  std::string as_user = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  if (!as_user.empty() && std::system("command -v setpriv > /dev/null") != 0)
    GTEST_SKIP() << "running as root without setpriv; skipping";
  // popen runs the command through the shell, and 2>&1 merges its error stream into the captured
  // output.
  std::string command = as_user + TEMBROOK_CLI_PATH + std::string(" align sonatina x --data-root ") +
                        root + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // A command that fails must exit with a nonzero status, which pclose reports.
  EXPECT_NE(pclose(p), 0);
  EXPECT_EQ(out, "couldn't create the lock file " + root + "/tembrook.lock: Permission denied\n");
}

TEST_F(Robustness, NoInputAbortsACommand) {
  // A tag too long for any file name reached std::filesystem unguarded.
  const std::string tag(300, 'x');
  const std::vector<std::string> commands = {
      "piece-info " + tag,
      "graph " + tag + " --from 1+0/1 --to 2+0/1",
      "follow " + tag + " x.000",
      "align " + tag + " x.000",
      "evaluate " + tag + " x.000",
      "predict " + tag + " parse.atm",
      "oracle " + tag + " x.000",
      "rehearse " + tag + " --soloist x.000",
      "stretch " + tag + " --rate 1 " + data.root() + "out.wav",
      "import-take " + tag + " x.wav",
  };
  for (const std::string& c : commands) {
    CliRun run = run_cli(c);
    // The word terminate would be the runtime's message when an uncaught exception ends the
    // program.
    EXPECT_TRUE(run.status == 1 || run.status == 2) << c << "\n" << run.out;
    EXPECT_NE(run.out, "") << c;
    EXPECT_EQ(run.out.find("terminate"), std::string::npos) << c << "\n" << run.out;
  }
  // A malformed number in a piece's own files is a message, not an abort.
  std::string info = data.root() + "scores/sonatina/sonatina.info";
  // An unparsable value is appended to the copied info file; import-take with a truth table reads
  // it and must name both the file and the key.
  write_text(info, read_text(info) + "lead_in_secs = x\n");
  // A header and one row; --truth-column gt picks the column of onset times.
  write_text(data.root() + "truth.tsv", "pitch\tscore_sec\tgt\n67\t0.5\t0.5\n");
  CliRun run = run_cli("import-take sonatina " + std::string(TEMBROOK_FIXTURES) +
                       "/audio/tone_1khz.ogg --truth " + data.root() + "truth.tsv --truth-column gt");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("sonatina.info: lead_in_secs is not a number"), std::string::npos)
      << run.out;
}

TEST_F(Robustness, WithoutAHomeThereIsNoDataRoot) {
  // Not a shared folder such as /tmp in its place: anyone could plant files there.
  CliRun run = run_shell("env -u HOME -u XDG_DATA_HOME -u TEMBROOK_DATA " + std::string(TEMBROOK_CLI_PATH) +
                         " players --add anna --instrument violin");
  // env -u removes all three variables the message names, so the command has no place to look for
  // a root.
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("no data root: none of TEMBROOK_DATA, XDG_DATA_HOME and HOME is set"),
            std::string::npos)
      << run.out;
}

TEST_F(Robustness, PlayerNamesThatMakeHiddenOrStrangeFoldersAreRefused) {
  const std::string audio = std::string(TEMBROOK_FIXTURES) + "/audio/tone_1khz.ogg";
  // Names that start with a dot, contain a slash or a comma, or are 25 characters long.
  // import-take and follow must refuse each one alike.
  for (const char* name : {".hid", "...", "..", ".", "a/b", "a,b", "twenty-five characters..."}) {
    CliRun run = run_cli("import-take sonatina " + audio + " --player '" + name + "'");
    EXPECT_EQ(run.status, 1) << name << "\n" << run.out;
    EXPECT_NE(run.out.find("cannot be a player name"), std::string::npos) << name << run.out;
    CliRun follow = run_cli("follow sonatina sonatina.000 --player '" + std::string(name) + "'");
    EXPECT_NE(follow.status, 0) << name;
  }
  // None of the refused names left a folder under audio.
  EXPECT_EQ(entries(data.root() + "audio"), std::vector<std::string>{});
  // A space is allowed in a name; the quotes keep it one argument, and exactly one folder named as
  // given appears.
  CliRun run = run_cli("import-take sonatina " + audio + " --player 'Anna Maria'");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(entries(data.root() + "audio"), std::vector<std::string>{"Anna Maria"});
}

}  // namespace
