// The committed demo piece installs into an empty data root, loads, and
// brings its rendered soloist as a take with a true onset for every note.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/score/piece.h"
#include "engine/score/score_model.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

int count_lines(const std::string& path) {
  std::ifstream in(path);
  int n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

}  // namespace

TEST(DemoPiece, InstallsLoadsAndBringsItsTake) {
  TempDir root;
  std::string log = root.file("log.txt");
  std::string command = std::string("TEMBROOK_CLI=") + TEMBROOK_CLI_PATH + " " +
                        TEMBROOK_SOURCE_DIR + "/tools/install-demo " + root.path() + " > " + log +
                        " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << read_text(log);
  std::string stem = root.path() + "scores/demo/demo";
  ASSERT_EQ(read_piece(stem.c_str(), ""), 1) << score.failure;
  EXPECT_TRUE(fs::exists(stem + ".raw"));  // decoded from the committed Ogg
  // The orchestra's parse places every accompaniment note of the piece.
  EXPECT_EQ(count_lines(stem + ".atm"), score.num_accomp);

  int sounding = 0;
  for (int k = 0; k < score.num_solo; ++k)
    for (int i = 0; i < score.solo[k].sounding.num; ++i)
      if (score.solo[k].sounding.attacked[i]) {
        ++sounding;
        break;
      }
  std::string take = root.path() + "audio/default/demo/demo.000";
  EXPECT_TRUE(fs::exists(take + ".raw"));
  EXPECT_TRUE(fs::exists(take + ".48k"));
  EXPECT_EQ(count_lines(take + ".truth"), sounding);
  // The take's player is listed, so that the window and `players` show it.
  const CliRun players = run_cli("players --data-root " + root.path());
  EXPECT_EQ(players.out.rfind("default ", 0), 0u) << players.out;

  // A second run leaves the installed piece as it is.
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_NE(read_text(log).find("already"), std::string::npos);
  EXPECT_FALSE(fs::exists(root.path() + "audio/default/demo/demo.001.raw"));
}
