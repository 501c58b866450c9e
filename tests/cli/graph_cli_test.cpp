// tembrook-cli graph: a piece's listening graph between two positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

// Each case runs the command and passes if its status matches and every listed text appears
// somewhere in its output; the texts' order is not checked. Status 0 shows a range, 2 is a usage
// error (the case without --to), and 1 is a range or piece that cannot be shown.
TEST(GraphCli, ShowsTheStatesOfARangeOrSaysWhyNot) {
  TempDataRoot data;
  // The piece is given by its folder's path rather than by a tag under the data root, so the empty
  // data root is never looked into.
  const std::string sonatina = std::string(TEMBROOK_FIXTURES) + "/pieces/sonatina";
  struct Case {
    std::string args;
    int status;
    std::vector<std::string> shows;
  };
  const std::vector<Case> cases = {
      {"graph " + sonatina + " --from 1+0/1 --to 2+0/1",
       0,
       {"solo notes 1 to 4: ",
        "before the range\n  state 0 rest pos 0 pitch 120: (start) self 0.950000 -> 1 (note 1 "
        "attack pos 0) 0.050000\n",
        "note 1 solo_1+0/1 class 1 length 15.62 +- 3.91 tokens\n"
        "  state 1 attack pos 0 pitch 71: -> 2 (note 1 fall pos 1) 1.000000\n",
        "after the range\n"}},
      {"graph " + sonatina + " --from 1+0/1", 2, {"usage: tembrook-cli graph PIECE"}},
      {"graph " + sonatina + " --from 99+0/1 --to 2+0/1", 1, {"no such position: 99+0/1"}},
      {"graph " + sonatina + " --from 2+0/1 --to 1+0/1", 1, {"no solo notes from 2+0/1 to 1+0/1"}},
      {"graph nowhere --from 1+0/1 --to 2+0/1", 1, {"graph: no piece folder"}},
  };
  for (const Case& c : cases) {
    CliRun run = run_cli(c.args);
    // On a failure, the command line and its whole output are printed to show which case broke.
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.out;
    for (const std::string& text : c.shows)
      EXPECT_NE(run.out.find(text), std::string::npos) << c.args << "\n" << run.out;
  }
}
