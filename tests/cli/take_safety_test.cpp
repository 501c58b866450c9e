// The recorder's promise, from the command line: a take is never lost and
// never overwritten, a rehearsal cut off by a kill or a full disk keeps
// what reached the disk as a recovered take, and nothing outside the data
// root is written through a link planted inside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

class TakeSafety : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new TempDataRoot;
    const std::string log = root_->root() + "install.txt";
    const std::string command = std::string("TEMBROOK_CLI=") + TEMBROOK_CLI_PATH + " " +
                                TEMBROOK_SOURCE_DIR + "/tools/install-demo " + root_->root() +
                                " > " + log + " 2>&1";
    installed_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(installed_); }

  static std::string folder(const std::string& player = "default") {
    return root_->root() + "audio/" + player + "/demo/";
  }
  static std::string take(const std::string& name, const char* ext) {
    return folder() + name + "." + ext;
  }
  // The take a run wrote, from its "take NAME: N frames" line.
  static std::string take_of(const std::string& out) {
    std::smatch m;
    return std::regex_search(out, m, std::regex(R"(take (demo\.\d{3}): \d+ frames)")) ? m[1].str()
                                                                                  : std::string();
  }
  static std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename());
    return names;
  }

  // A paced rehearsal of the demo, killed once its 48 kHz soloist holds
  // `bytes` (0: at once); returns the take name it was writing ("" when it
  // had not named one yet).
  static std::string kill_rehearsal_after(int64_t bytes) {
    std::vector<std::string> before = entries(folder());
    std::vector<std::string> words = {TEMBROOK_CLI_PATH, "rehearse", "demo", "--soloist",
                                      "demo.000",        "--paced"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    std::string name;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up) {
      for (const std::string& e : entries(folder()))
        if (e.size() > 9 && e.compare(e.size() - 4, 4, ".48k") == 0 &&
            std::find(before.begin(), before.end(), e) == before.end())
          name = e.substr(0, e.size() - 4);
      std::error_code ec;
      if (!name.empty() && static_cast<int64_t>(fs::file_size(take(name, "48k"), ec)) >= bytes) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(bytes == 0 ? 1 : 20));
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return name;
  }

  static TempDataRoot* root_;
  static bool installed_;
};

TempDataRoot* TakeSafety::root_ = nullptr;
bool TakeSafety::installed_ = false;

TEST_F(TakeSafety, AKilledRehearsalIsRecoveredEverywhereAndItsNameNeverReused) {
  const std::string name = kill_rehearsal_after(2 * 48000 * 2);  // two seconds recorded
  ASSERT_FALSE(name.empty());
  // What both 48 kHz files hold whole at the kill is what must be kept
  // (the orchestra's file may trail the soloist's by a block).
  std::error_code ec;
  const uintmax_t held = std::min(fs::file_size(take(name, "48k")), fs::file_size(take(name, "48o"), ec));
  ASSERT_FALSE(ec);
  ASSERT_GE(held, 3072u * 30);  // about a second

  // The next command, whichever it is, finds it and recovers it.
  const CliRun listed = run_cli("takes demo");
  ASSERT_EQ(listed.status, 0) << listed.out;
  EXPECT_NE(listed.out.find("recovered take " + name), std::string::npos) << listed.out;
  EXPECT_TRUE(std::regex_search(listed.out, std::regex("  " + name + R"(\s.*recovered: cut off after)")))
      << listed.out;
  const std::string audio = read_text(take(name, "48k"));
  EXPECT_EQ(audio.size(), held / 3072 * 3072);  // whole analysis frames
  EXPECT_EQ(fs::file_size(take(name, "raw")) * 6, audio.size());

  // Every command treats it as the take it is.
  for (const std::string& command : {"follow demo " + name, "align demo " + name,
                                     "export-wav demo " + name + " " +
                                         root_->root() + "out.wav"}) {
    const CliRun run = run_cli(command);
    EXPECT_EQ(run.status, 0) << command << "\n" << run.out;
  }
  EXPECT_NE(read_text(take(name, "times")).find("firstnote = "), std::string::npos);

  // The next rehearsal takes another name and leaves it whole.
  const CliRun next = run_cli("rehearse demo --soloist demo.000 --stop-after 1");
  ASSERT_EQ(next.status, 0) << next.out;
  EXPECT_NE(take_of(next.out), name);
  EXPECT_TRUE(read_text(take(name, "48k")) == audio);
}

TEST_F(TakeSafety, LinksInTheDataRootAreNeverWrittenThrough) {
  TempDir outside;
  const std::string victim = outside.file("victim");
  struct Case {
    const char* what;
    std::string link, target;  // a link planted in the data root
    std::string command;
    int status;
  };
  const std::string next = [&] {
    // The number the next take would have had, had links not reserved it.
    for (int n = 0;; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "demo.%03d", n);
      if (!fs::exists(take(name, "raw"))) return std::string(name);
    }
  }();
  const Case cases[] = {
      {"the next take's soloist", take(next, "48k"), victim,
       "rehearse demo --soloist demo.000 --stop-after 1", 0},
      {"the next take's orchestra", take(next, "48o"), victim,
       "rehearse demo --soloist demo.000 --stop-after 1", 0},
      {"the next take's parse", take(next, "times"), victim,
       "rehearse demo --soloist demo.000 --stop-after 1", 0},
      {"the log", root_->root() + "output.txt", victim, "rehearse demo --soloist demo.000 --stop-after 1",
       0},
      {"the performance's diagnostics", root_->root() + "log.txt", victim,
       "rehearse demo --soloist demo.000 --stop-after 1", 0},
      {"a player's folder", root_->root() + "audio/linked", outside.path(),
       "rehearse demo --player linked --soloist " + take("demo.000", "48k") + " --stop-after 1", 1},
      {"a player's folder, for an import", root_->root() + "audio/linked", outside.path(),
       "import-take demo " + std::string(TEMBROOK_SOURCE_DIR) + "/data/demo/solo.ogg --player linked", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_text(victim, "not Tembrook's\n");
    fs::remove(c.link);  // the log of an earlier run
    fs::create_symlink(c.target, c.link);
    const CliRun run = run_cli(c.command);
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_EQ(read_text(victim), "not Tembrook's\n");
    EXPECT_EQ(entries(outside.path()), std::vector<std::string>{"victim"});
    if (c.status == 1) {
      EXPECT_NE(run.out.find("leads out of the data root"), std::string::npos) << run.out;
    }
    fs::remove(c.link);
  }
}

TEST_F(TakeSafety, ARehearsalThatRunsOutOfDiskKeepsWhatItRecorded) {
  // No file may grow past 1 MB (about 10 s of 48 kHz audio): the take's
  // 48 kHz files fill "the disk" while its 8 kHz files still fit.
  const CliRun run = run_shell("trap '' XFSZ; exec prlimit --fsize=1000000 -- " +
                               std::string(TEMBROOK_CLI_PATH) + " rehearse demo --soloist demo.000");
  EXPECT_EQ(run.status, 2) << run.out;
  const std::string name = take_of(run.out);
  ASSERT_FALSE(name.empty()) << run.out;
  // Either 48 kHz file may be the one to meet the limit first.
  EXPECT_TRUE(run.out.find("couldn't write " + take(name, "48k") + ": File too large") != std::string::npos ||
              run.out.find("couldn't write " + take(name, "48o") + ": File too large") != std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("listed as recovered"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("rehearse: coincident="), std::string::npos) << run.out;  // no report
  EXPECT_EQ(fs::file_size(take(name, "48k")) % 3072, 0u);
  EXPECT_EQ(fs::file_size(take(name, "raw")) * 6, fs::file_size(take(name, "48k")));
  EXPECT_NE(read_text(take(name, "recovered")), "");
  for (const std::string& e : entries(folder())) EXPECT_EQ(e.find(".tmp-"), std::string::npos) << e;
  const CliRun listed = run_cli("takes demo");
  EXPECT_TRUE(std::regex_search(listed.out, std::regex("  " + name + R"(\s.*recovered: the disk failed)")))
      << listed.out;
}

// The fault test of the recorder: paced rehearsals killed at random
// moments. Every kill leaves a recovered take or nothing, and no later take
// overwrites one. Long, so `./run check` runs it (TEMBROOK_FAULT_KILLS).
TEST_F(TakeSafety, RehearsalsKilledAtRandomMomentsLeaveARecoveredTakeOrNothing) {
  const char* kills_text = std::getenv("TEMBROOK_FAULT_KILLS");
  if (!kills_text) GTEST_SKIP() << "set TEMBROOK_FAULT_KILLS=N (./run check does) to kill N rehearsals";
  const int kills = std::atoi(kills_text);
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int64_t> moment(0, 6 * 48000 * 2);  // up to six seconds in
  std::vector<std::pair<std::string, std::string>> kept;  // take, its soloist as recovered
  for (int k = 0; k < kills; ++k) {
    const int64_t bytes = moment(random);
    SCOPED_TRACE("kill " + std::to_string(k) + " after " + std::to_string(bytes) + " bytes");
    const std::string name = kill_rehearsal_after(bytes);
    const CliRun listed = run_cli("takes demo");
    ASSERT_EQ(listed.status, 0) << listed.out;
    if (!name.empty()) {
      const std::vector<std::string> files = [&] {
        std::vector<std::string> of;
        for (const std::string& e : entries(folder()))
          if (e.rfind(name + ".", 0) == 0) of.push_back(e);
        return of;
      }();
      // Recovered (whole frames, its 8 kHz soloist, listed) or gone.
      if (!files.empty()) {
        ASSERT_TRUE(fs::exists(take(name, "recovered"))) << listed.out;
        const std::string audio = read_text(take(name, "48k"));
        EXPECT_EQ(audio.size() % 3072, 0u);
        EXPECT_EQ(fs::file_size(take(name, "raw")) * 6, audio.size());
        EXPECT_NE(listed.out.find("  " + name + " "), std::string::npos) << listed.out;
        kept.push_back({name, audio});
      }
    }
    for (const std::string& e : entries(folder())) {
      EXPECT_EQ(e.find(".recording"), std::string::npos) << e;
      EXPECT_EQ(e.find(".tmp-"), std::string::npos) << e;
    }
    for (const auto& [earlier, audio] : kept) EXPECT_TRUE(read_text(take(earlier, "48k")) == audio) << earlier;
  }
}

}  // namespace
