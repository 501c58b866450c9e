/*
 * Tests how true onsets are read. A tab table is matched to score rows by score time. A
 * name-and-seconds list or a named table column is resolved to solo note names through the loaded
 * score. Each file that yields no onsets must stop with its reason.
 */
#include "engine/measure/true_onsets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/score/score_model.h"
#include "engine/score/writable_score.h"
#include "tests/support/test_support.h"

TEST(TrueOnsets, ATableIsReadByItsNamedColumnAndMatchedToRowsByScoreTime) {
  TempDir dir;
  std::string path = dir.file("truth.tsv");
  // Columns in any order; an empty cell means no truth for that note.
  write_text(path,
             "pitch\taudio_sec_gt\tscore_sec\r\n"
             "72\t0.241\t1.915\r\n"
             "71\t\t2.553\r\n"
             "69\t1.600\t3.191\r\n");
  // The row whose audio_sec_gt cell is empty is left out, and the CRLF line ends are accepted.
  std::vector<TRUTH_ROW> rows = read_truth_table(path, "audio_sec_gt");
  ASSERT_EQ(rows.size(), 2u);
  // 1.9149 is 0.1 ms from 1.915 and still matches; 4.0 lies near no row.
  std::vector<double> got = match_truth(rows, {1.9149, 2.5532, 3.1949, 4.0});
  EXPECT_DOUBLE_EQ(got[0], 0.241);
  EXPECT_TRUE(std::isnan(got[1]));  // its row has no value
  EXPECT_DOUBLE_EQ(got[2], 1.600);  // 3.9 ms away: the same onset
  EXPECT_TRUE(std::isnan(got[3]));
}

// Both forms give onsets by note name: the table through the loaded piece's
// solo notes at 2 s a whole note (notes at 0.5 s and 1.0 s into the file).
TEST(TrueOnsets, EitherFormGivesOnsetsByNoteName) {
  TempDir dir;
  score_reset();
  std::snprintf(writable_score.full_path, sizeof writable_score.full_path, "%s", dir.file("piece").c_str());
  writable_score.num_tempo = 1;
  writable_score.tempo[0].wholerat = {0, 1};
  writable_score.tempo[0].meastime = 2;
  writable_score.num_solo = 2;
  writable_score.solo[0].wholerat = {1, 4};
  writable_score.solo[1].wholerat = {1, 2};
  std::strcpy(writable_score.solo[0].name, "solo_a");
  std::strcpy(writable_score.solo[1].name, "solo_b");

  // Tab or space separates name and seconds; the blank line is skipped.
  write_text(dir.file("names"), "solo_a\t0.750\n\nsolo_b 1.25\n");
  EXPECT_EQ(read_true_onsets(dir.file("names")), (TRUE_ONSETS{{"solo_a", 0.75}, {"solo_b", 1.25}}));
  // Table rows may come in any order: score_sec 0.501 lands on solo_a at 0.5 s and 1.0 on solo_b.
  write_text(dir.file("table"), "score_sec\tonset\n1.0\t1.25\n0.501\t0.75\n");
  EXPECT_EQ(read_true_onsets(dir.file("table"), "onset"),
            (TRUE_ONSETS{{"solo_a", 0.75}, {"solo_b", 1.25}}));
}

TEST(TrueOnsets, AFileThatGivesNoOnsetsIsRefusedWithItsReason) {
  TempDir dir;
  // After score_reset the score has no solo notes, so even a well-formed table gives none.
  score_reset();
  struct Case {
    const char* text;  // nullptr: no file
    const char* column;
    std::string message;
  };
  const std::string path = dir.file("t");
  const Case cases[] = {
      {nullptr, "", "couldn't read the true onsets " + path},
      {"", "", path + ": no true onset of a solo note in it"},
      {"solo_a 0.5\nsolo_b late\n", "", path + ": line 2 is not \"name seconds\""},
      {"score_sec\tonset\n1.0\t0.5\n", "", path + ": a table of true onsets needs the name of its column"},
      {"score_sec\tonset\n1.0\t0.5\n", "gt", path + ": no column \"gt\" in the header line"},
      {"score_sec\tonset\n1.0\tlate\n", "onset", path + ": line 2: not a number where one belongs"},
      {"score_sec\tonset\n1.0\t0.5\n", "onset", path + ": no true onset of a solo note in it"},
  };
  for (const Case& c : cases) {
    // Removing the file first makes the nullptr case find no file.
    std::remove(path.c_str());
    if (c.text) write_text(path, c.text);
    EXPECT_EQ(stop_message([&] { read_true_onsets(path, c.column); }), c.message) << c.text;
  }
}
