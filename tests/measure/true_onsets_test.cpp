#include "tools/import/truth_table.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/stop.h"
#include "tests/support/test_support.h"

TEST(TruthTable, ReadsTheNamedColumnAndMatchesRowsToOnsetsByScoreTime) {
  TempDir dir;
  std::string path = dir.file("truth.tsv");
  // Columns in any order; an empty cell means no truth for that note.
  write_text(path,
             "pitch\taudio_sec_gt\tscore_sec\r\n"
             "72\t0.241\t1.915\r\n"
             "71\t\t2.553\r\n"
             "69\t1.600\t3.191\r\n");
  std::vector<TRUTH_ROW> rows = read_truth_table(path, "audio_sec_gt");
  ASSERT_EQ(rows.size(), 2u);
  std::vector<double> got = match_truth(rows, {1.9149, 2.5532, 3.1949, 4.0});
  EXPECT_DOUBLE_EQ(got[0], 0.241);
  EXPECT_TRUE(std::isnan(got[1]));  // its row has no value
  EXPECT_DOUBLE_EQ(got[2], 1.600);  // 3.9 ms away: the same onset
  EXPECT_TRUE(std::isnan(got[3]));

  EXPECT_THROW(read_truth_table(path, "audio_sec"), Stop);
  write_text(path, "score_sec\tt\n1.0\tlate\n");
  EXPECT_THROW(read_truth_table(path, "t"), Stop);
}
