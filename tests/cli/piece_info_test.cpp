// tembrook-cli piece-info: a folder or a plain tag under the data root,
// what it prints for a piece, and status 1 with the reason otherwise.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct CliCase {
  std::string args;
  int status;
  std::vector<std::string> shows;
};

TEST(PieceInfo, FoldersTagsPlayersAndFailures) {
  TempDataRoot data;
  const fs::path fixtures = fs::path(TEMBROOK_FIXTURES) / "pieces";
  const fs::path scores = fs::path(data.root()) / "scores";
  fs::create_directories(scores);
  fs::copy(fixtures / "sonatina", scores / "sonatina");
  fs::copy(fixtures / "minuet", scores / "broken");
  fs::rename(scores / "broken" / "minuet.bar", scores / "broken" / "broken.bar");
  write_text((scores / "broken" / "broken.bar").string(), "1 3/4\n2 3/0\n");
  fs::create_directories(fs::path(data.root()) / "audio" / "anna" / "sonatina");
  write_text(data.root() + "audio/anna/sonatina/sonatina.cue", "cue = 2+1/2\n");

  const std::string folder = (fixtures / "sonatina").string() + "/";
  const std::vector<CliCase> cases = {
      {"piece-info " + folder,
       0,
       {"title: Sonatina in G (test piece)\n", "measures: 6\n", "pickup: 1/4\n",
        "  3+0/1(2)\t1/4 = 60\t(4.000 s per whole note)\n", "solo notes: 14 (",
        "accompaniment notes: 16, after reduce to beats 15\n",
        "cues: 1+0/1 2+0/1 (accompaniment)\n",
        "exchange points: 1+1/2 to soloist 4+1/2 to soloist 3+0/1 to accompaniment 3+1/4 to "
        "accompaniment\n",
        "2 solo notes wait for the accompaniment\n", "  solo 4+1/2 waits for atm_4+1/4\n"}},
      {"piece-info sonatina --player anna", 0, {"cues: 2+0/1 (accompaniment) 2+1/2\n"}},
      {"piece-info broken", 1, {"Couldn't read score: ", "broken.bar line 2"}},
      {"piece-info ..", 1, {"not a plain piece name"}},
      {"piece-info nowhere", 1, {"no piece folder"}},
      {"piece-info sonatina --player ../anna", 1, {"cannot be a player name"}},
      {"piece-info", 2, {"usage: tembrook-cli piece-info"}},
  };
  for (const CliCase& c : cases) {
    SCOPED_TRACE(c.args);
    CliRun run = run_cli(c.args);
    EXPECT_EQ(run.status, c.status) << run.out;
    for (const std::string& text : c.shows)
      EXPECT_NE(run.out.find(text), std::string::npos) << run.out;
  }
}

}  // namespace
