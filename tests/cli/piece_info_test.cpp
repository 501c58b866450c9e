// tembrook-cli piece-info: a folder or a plain tag under the data root,
// what it prints for a piece, and status 1 with the reason otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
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
      {"piece-info sonatina --onsets", 0,
       {"no orchestra parse, so no times in a recording", "score_seconds\trecording_seconds\tposition\tplaced\n",
        "0.500\t-\t1+0/1\t\n"}},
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

// The list's first two columns are what a note times file holds: for the
// rendered chorale they give back the table its orchestra was rendered from.
TEST(PieceInfo, OnsetsListScoreAndRecordingTimesAsANoteTimesFile) {
  TempDataRoot data;
  fs::create_directories(data.root() + "scores/chorale");
  for (const auto& f : fs::directory_iterator(fs::path(TEMBROOK_FIXTURES) / "rendered"))
    if (f.path().filename().string().rfind("chorale.", 0) == 0)
      fs::copy_file(f.path(), data.root() + "scores/chorale/" + f.path().filename().string());
  CliRun run = run_cli("piece-info chorale --onsets");
  ASSERT_EQ(run.status, 0) << run.out;
  // Voices of one onset share a row of the table; the piece has one onset for them.
  std::vector<std::pair<double, double>> table;
  std::istringstream truth(read_text(std::string(TEMBROOK_FIXTURES) + "/rendered/orchestra-times.tsv"));
  std::string line;
  std::getline(truth, line);  // the header
  for (double score_secs, audio_secs; truth >> score_secs >> audio_secs;) table.push_back({score_secs, audio_secs});
  std::istringstream out(run.out.substr(run.out.find("score_seconds\t")));
  std::getline(out, line);
  std::vector<std::string> listed;
  while (std::getline(out, line)) listed.push_back(line);
  ASSERT_FALSE(listed.empty());
  listed.pop_back();  // the piece's end, where the last notes are released: no onset in the table
  int rows = 0;
  for (const std::string& l : listed) {
    double listed_score, listed_audio;
    std::istringstream(l) >> listed_score >> listed_audio;
    ++rows;
    auto row = std::find_if(table.begin(), table.end(),
                            [&](const auto& t) { return std::fabs(t.first - listed_score) < 0.001; });
    ASSERT_NE(row, table.end()) << l;
    EXPECT_NEAR(listed_audio, row->second, 0.001) << l;
  }
  EXPECT_GT(rows, 20);
}

}  // namespace
