// A data root whose files were damaged: each kind of file, damaged each way
// that hurt, read by the commands that read it. Every run ends with status
// 1 and a message naming the file: no signal, no hang on a FIFO, nothing
// written from the damaged file, every other file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

enum Damage {
  EMPTY,       // 0 bytes
  ONE_BYTE,    // cut to its first byte
  HALF,        // cut to its first half
  FOLDER,      // a folder in the file's place
  FIFO,        // a FIFO in the file's place: a reader that opens it blindly waits for ever
  NAN_NUMBER,  // its first decimal number after the first line turned to "nan"
  NEGATIVE,    // ... to "-1"
  HUGE_NUMBER, // ... to "1e308"
  GARBAGE,     // 4 KB of bytes that are no text
  LONG_LINE,   // a line of 100,000 characters before its first
  LINK_OUT,    // moved out of the data root, a link to it left in its place
  BROKEN_LINK, // a link to a file that is not there
};

const char* name_of(Damage d) {
  static const char* names[] = {"empty", "one byte", "half",    "folder",    "FIFO",    "NaN",
                                "-1",    "1e308",    "garbage", "long line", "link out",
                                "broken link"};
  return names[d];
}

// `outside` is a folder out of the data root.
void damage(const std::string& path, Damage d, const std::string& outside) {
  const std::string text = fs::is_regular_file(path) ? read_text(path) : std::string();
  static const std::regex after_first_line(R"(^([^\n]*\n[\s\S]*?)(-?[0-9]+\.[0-9]+))");
  switch (d) {
    case EMPTY:
      write_text(path, "");
      break;
    case ONE_BYTE:
      write_text(path, text.substr(0, 1));
      break;
    case HALF:
      write_text(path, text.substr(0, text.size() / 2));
      break;
    case FOLDER:
      fs::remove(path);
      fs::create_directory(path);
      break;
    case FIFO:
      fs::remove(path);
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
      break;
    case NAN_NUMBER:
    case NEGATIVE:
    case HUGE_NUMBER: {
      const char* to = d == NAN_NUMBER ? "nan" : d == NEGATIVE ? "-1" : "1e308";
      const std::string damaged =
          std::regex_replace(text, after_first_line, std::string("$1") + to, std::regex_constants::format_first_only);
      ASSERT_NE(damaged, text) << path << " holds no number to damage";
      write_text(path, damaged);
      break;
    }
    case LINK_OUT:
      fs::rename(path, outside + "moved");
      fs::create_symlink(outside + "moved", path);
      break;
    case BROKEN_LINK:
      fs::remove(path);
      fs::create_symlink(outside + "gone", path);
      break;
    case LONG_LINE:
      write_text(path, std::string(100000, 'x') + "\n" + text);
      break;
    case GARBAGE: {
      std::string bytes(4096, '\0');
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
      write_text(path, bytes);
      break;
    }
  }
}

// Every regular file under the root (and under a link out of it) but the
// log's and the lock's, by its path inside the root.
std::map<std::string, std::string> files_of(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root, fs::directory_options::follow_directory_symlink)) {
    const std::string name = e.path().lexically_relative(root).string();
    if (name == "output.txt" || name == "log.txt" || name == "tembrook.lock" || name == "fftw.wisdom") continue;
    if (e.is_regular_file()) files[name] = read_text(e.path().string());
    else if (!e.is_directory()) files[name] = "(not a file)";
  }
  return files;
}

class DamagedFiles : public ::testing::Test {
 protected:
  // The demo piece with its orchestra's trained timing, two aligned takes
  // of the player "default", and the room measured.
  static void SetUpTestSuite() {
    base_ = new TempDir;
    const std::string root = base_->file("root");
    const std::string cli = std::string(TEMBROOK_CLI_PATH) + " --data-root " + root + " ";
    const std::string solo = std::string(TEMBROOK_SOURCE_DIR) + "/data/demo/solo.ogg";
    const std::string command =
        "{ TEMBROOK_CLI=" + std::string(TEMBROOK_CLI_PATH) + " " + TEMBROOK_SOURCE_DIR +
        "/tools/install-demo " + root + " && " + cli + "import-take demo " + solo + " && " + cli +
        "align demo demo.000 && " + cli + "align demo demo.001 && " + cli +
        "players --add alice --instrument violin && " + cli + "train demo add demo.000 demo.001 && cp " +
        TEMBROOK_SOURCE_DIR + "/data/background.dat " + root + "/; } > " +
        base_->file("install.txt") + " 2>&1";
    installed_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    delete base_;
    base_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(installed_) << read_text(base_->file("install.txt")); }

  static TempDir* base_;
  static bool installed_;
};

TempDir* DamagedFiles::base_ = nullptr;
bool DamagedFiles::installed_ = false;

TEST_F(DamagedFiles, AreNamedAndNothingIsWrittenFromThem) {
  struct Case {
    const char* file;  // inside the data root
    Damage damage;
    const char* command;  // OUT is a file outside the root, ROOT the data root
    int status = 1;       // 0: the command goes on with defaults, and says so
  } cases[] = {
      {"scores/demo/demo.raw", EMPTY, "oracle demo demo.001"},
      {"scores/demo/demo.raw", ONE_BYTE, "rehearse demo --soloist demo.000 --out OUT"},
      {"scores/demo/demo.raw", EMPTY, "stretch demo --rate 0.8 OUT"},
      {"scores/demo/demo.raw", FOLDER, "stretch demo --rate 0.8 OUT"},
      // A piece that does not load is not stretched as a bare recording.
      {"scores/demo/demo.raw", LONG_LINE, "stretch demo --rate 0.8 OUT"},
      {"scores/demo/demo.solo", GARBAGE, "stretch demo --rate 0.8 OUT"},
      {"scores/demo/demo.raw", FIFO, "oracle demo demo.001"},
      // Bytes before the samples turn them to noise that would stop a rehearsal.
      {"scores/demo/demo.raw", LONG_LINE, "rehearse demo --soloist demo.000 --out OUT"},
      // A damaged room is an average room, said: the listening goes on.
      {"background.dat", NAN_NUMBER, "follow demo demo.000", 0},
      {"background.dat", FIFO, "follow demo demo.000", 0},
      {"background.dat", BROKEN_LINK, "follow demo demo.000", 0},
      // Training learns only from times that are numbers and go forward,
      // and the model it had stays.
      {"audio/default/demo/demo.000.atm", NAN_NUMBER, "train demo retrain"},
      {"audio/default/demo/demo.001.atm", NEGATIVE, "train demo add demo.001"},
      {"audio/default/demo/demo.000.atm", FIFO, "train demo retrain"},
      {"audio/default/demo/demo.bex", FOLDER, "train demo retrain"},
      {"audio/default/demo/demo.bex", LONG_LINE, "train demo retrain"},
      // A piece whose parts are damaged does not load: nothing is trained
      // or aligned from it.
      {"scores/demo/demo.solo", EMPTY, "train demo retrain"},
      {"scores/demo/demo.solo", GARBAGE, "align demo demo.001"},
      {"scores/demo/demo.acc", FOLDER, "align demo demo.000"},
      {"scores/demo/demo.acc", FIFO, "piece-info demo"},
      {"scores/demo/demo.bar", HALF, "piece-info demo"},
      {"audio/default/demo/demo.000.raw", EMPTY, "align demo demo.000"},
      // A damaged model is named, not replaced by another in silence.
      {"audio/default/demo/demo_accomp+solo_train.bnt", NAN_NUMBER, "predict demo demo.000"},
      {"audio/default/demo/demo.000.truth", HUGE_NUMBER, "predict demo demo.000"},
      {"audio/default/demo/demo_accomp+solo_train.bnt", EMPTY, "predict demo demo.000"},
      {"audio/default/demo/demo_accomp+solo_train.bnt", GARBAGE, "train demo add demo.001"},
      {"scores/demo/demo_accomp_only.bnt", GARBAGE, "train demo retrain"},
      // A take leaves both of its lists or neither.
      {"audio/default/demo/demo.ex", FOLDER, "delete-take demo demo.000"},
      {"audio/default/demo/demo.ex", GARBAGE, "delete-take demo demo.001"},
      // A list that cannot be read is not an empty one: adding a player
      // must not write it over.
      {"player", EMPTY, "players --add carol --instrument violin"},
      {"player", GARBAGE, "players"},
      {"player", FOLDER, "players --add carol --instrument violin"},
      // Nothing is written or deleted through a folder that leads out.
      {"audio/default/demo", LINK_OUT, "delete-take demo demo.000"},
      {"scores/demo", LINK_OUT, "decode-orchestra demo"},
      // A cut orchestra recording is not taken for a shorter one.
      {"scores/demo/demo.ogg", HALF, "decode-orchestra demo"},
      {"scores/demo/demo.ogg", FIFO, "decode-orchestra demo"},
      // What failed at the start, and where.
      {"output.txt", FOLDER, "players --add carol --instrument violin"},
      // Settings that cannot be read are the defaults, and the player hears of it.
      {"parms.mix", FIFO, "piece-info demo", 0},
      {"parms.mix", GARBAGE, "takes demo", 0},
      // A recording named to a command is read through the same guard.
      {"recording.wav", FIFO, "import-take demo ROOT/recording.wav"},
      {"recording.wav", FIFO, "stretch ROOT/recording.wav --rate 0.8 OUT"},
      {"recording.wav", FIFO, "rehearse demo --soloist ROOT/recording.wav --out OUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + name_of(c.damage) + ": " + c.command);
    TempDir run;
    const std::string root = run.file("root");
    fs::copy(base_->file("root"), root, fs::copy_options::recursive);
    const std::string damaged = root + "/" + c.file;
    const std::string outside = run.file("outside/");
    fs::create_directories(outside);
    damage(damaged, c.damage, outside);
    std::map<std::string, std::string> before = files_of(root);
    const std::string out = run.file("out.wav");
    const std::string command = std::regex_replace(
        std::regex_replace(std::string(c.command), std::regex("OUT"), out), std::regex("ROOT"), root);
    CliRun result = run_shell("timeout 60 " + std::string(TEMBROOK_CLI_PATH) + " --data-root " +
                              root + " " + command);
    EXPECT_EQ(result.status, c.status) << result.out;  // 124: it hung; -1: a signal
    EXPECT_NE(result.out.find(damaged), std::string::npos) << result.out;
    EXPECT_EQ(files_of(root), before);
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
