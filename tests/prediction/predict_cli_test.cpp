// tembrook-cli predict: a take replayed into the timing model, and what it
// says about the predictions.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/score/piece.h"
#include "engine/score/score_model.h"
#include "tests/score/piece_helpers.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Seconds from the piece's start to `whole_notes` at the written tempi.
double written_time(double whole_notes) {
  // Walks the tempo segments, each running from its start to the next one's start (the last is
  // open-ended), and adds the whole notes of that segment before `whole_notes` times its seconds
  // per whole note; with one tempo of 2 s per whole note, 0.75 gives 1.5 s.
  double secs = 0;
  for (int t = 0; t < score.num_tempo; ++t) {
    double from = rat_to_float(score.tempo[t].wholerat);
    double to = t + 1 < score.num_tempo ? rat_to_float(score.tempo[t + 1].wholerat) : 1e9;
    // A point at or before this segment's start gains nothing from it or from any later segment.
    if (whole_notes <= from) break;
    secs += (std::min(whole_notes, to) - from) * score.tempo[t].meastime;
  }
  return secs;
}

std::string last_line(const std::string& out) {
  // Trailing newlines are skipped first, so "a\nb\n" gives "b": end is 2, start is 1.
  size_t end = out.find_last_not_of('\n');
  size_t start = out.rfind('\n', end);
  return out.substr(start == std::string::npos ? 0 : start + 1,
                    end - (start == std::string::npos ? 0 : start + 1) + 1);
}

TEST(PredictCommand, ATakeAtTheWrittenTempoIsPredictedToTheMillisecond) {
  TempDataRoot data;
  fs::create_directories(data.root() + "scores");
  // The piece is copied under scores/ in the data root so the command can find it by its tag
  // alone.
  fs::copy(fs::path(TEMBROOK_FIXTURES) / "pieces" / "minuet", data.root() + "scores/minuet");
  ASSERT_EQ(read_piece((data.root() + "scores/minuet/minuet").c_str()), 1);
  std::string parse;
  // Each solo onset is written at its exact written time plus a 2 s lead-in, so a steady model
  // should predict almost perfectly.
  for (int s = 0; s < score.num_solo; ++s) {
    char line[200];
    std::snprintf(line, sizeof line, "%s %.4f\n", score.solo[s].name,
                  2.0 + written_time(score.solo[s].time));
    parse += line;
  }
  write_text(data.root() + "take.atm", parse);
  std::string orchestra;
  for (int a = 0; a < score.num_accomp; ++a) {
    char line[200];
    std::snprintf(line, sizeof line, "%s %.4f\n", score.accomp[a].name,
                  2.0 + written_time(score.accomp[a].time));
    orchestra += line;
  }
  write_text(data.root() + "orchestra.atm", orchestra);

  CliRun run = run_cli("predict minuet " + data.root() + "take.atm --accomp-truth " + data.root() +
                       "orchestra.atm");
  ASSERT_EQ(run.status, 0) << run.out;
  int coincident = 0;
  double median = -1, p95 = -1;
  // The coincident-notes summary must be the last line of the output.
  ASSERT_EQ(
      std::sscanf(last_line(run.out).c_str(), "predict: coincident=%d median_ms=%lf p95_ms=%lf",
                  &coincident, &median, &p95),
      3)
      << run.out;
  EXPECT_GE(coincident, 2);
  EXPECT_LT(median, 1.0) << run.out;
  EXPECT_LT(p95, 1.0) << run.out;
  EXPECT_NE(run.out.find("next atm_"), std::string::npos) << run.out;
  int with_truth = 0;
  // The accompaniment-truth summary may sit anywhere in the output, so it is found by its prefix.
  ASSERT_EQ(
      std::sscanf(run.out.substr(run.out.find("predict: accomp_truth=")).c_str(),
                  "predict: accomp_truth=%d median_ms=%lf p95_ms=%lf", &with_truth, &median, &p95),
      3)
      << run.out;
  // All accompaniment notes but at most one must be compared against the truth.
  EXPECT_GE(with_truth, score.num_accomp - 1);
  EXPECT_LT(p95, 1.0) << run.out;
}

TEST(PredictCommand, RefusesWhatItCannotReplay) {
  TempDataRoot data;
  const std::string piece = std::string(TEMBROOK_FIXTURES) + "/pieces/minuet";
  write_text(data.root() + "take.atm", "solo_1+0/1 1.0\n");
  // The case with no take argument expects status 2; an unreadable take, a start past the piece
  // and a piece path that climbs out of the folder each expect 1.
  const std::vector<std::pair<std::string, int>> cases = {
      {"predict " + piece, 2},
      {"predict " + piece + " " + data.root() + "missing.atm", 1},
      {"predict " + piece + " " + data.root() + "take.atm --from 99+0/1", 1},
      {"predict ../etc " + data.root() + "take.atm", 1},
  };
  for (const auto& [args, status] : cases) EXPECT_EQ(run_cli(args).status, status) << args;
}

}  // namespace
