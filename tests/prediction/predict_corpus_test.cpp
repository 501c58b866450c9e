// The untrained timing model on a real performance: a corpus chorale whose
// violin was recorded with the other parts, so the accompaniment's true
// onsets are known. Skips when the corpus is absent.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/corpus.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string chorale_dir() { return corpus_dir() + "/bach10/05-DieNacht/"; }

// The rows of notes.tsv, split into the accompaniment's note times
// ("score_sec<TAB>audio_sec") and the violin's rows with their header.
void split_note_table(const std::string& table, const std::string& accomp_times,
                      const std::string& violin) {
  std::string header, accomp_text;
  std::vector<NoteRow> rows = read_note_rows(table, &header);
  std::string violin_text = header + "\n";
  for (const NoteRow& row : rows) {
    if (row.part == "violin")
      violin_text += row.line + "\n";
    else if (!row.audio_sec_gt.empty())
      accomp_text += row.score_sec + "\t" + row.audio_sec_gt + "\n";
  }
  write_text(accomp_times, accomp_text);
  write_text(violin, violin_text);
}

double figure(const std::string& out, const std::string& line_start, const char* field) {
  size_t at = out.find(line_start);
  if (at == std::string::npos) return -1;
  size_t value = out.find(field, at);
  return value == std::string::npos ? -1 : std::atof(out.c_str() + value + std::strlen(field));
}

TEST(PredictCorpus, AChoraleInTimeWithItsAccompanimentIsFollowedWithinItsHolds) {
  const std::string dir = chorale_dir();
  if (!fs::exists(dir + "notes.tsv")) GTEST_SKIP() << "no corpus at " << dir;
  TempDataRoot data;
  const std::string times = data.root() + "accomp_times.tsv", violin = data.root() + "violin.tsv";
  split_note_table(dir + "notes.tsv", times, violin);
  ASSERT_EQ(run_cli("import-midi " + dir +
                    "score.mid --tag nacht --solo-track 1 --accomp-tracks "
                    "2,3,4 --orchestra " +
                    dir + "accomp.flac --orchestra-times " + times)
                .status,
            0);
  ASSERT_EQ(run_cli("import-take nacht " + dir + "violin.flac --truth " + violin +
                    " --truth-column audio_sec_gt")
                .status,
            0);
  const std::string take = data.root() + "audio/default/nacht/nacht.000.truth";
  CliRun run = run_cli("predict nacht " + take + " --accomp-truth " + data.root() +
                       "scores/nacht/nacht.atm");
  ASSERT_EQ(run.status, 0) << run.out;
  std::printf("%s", run.out.substr(run.out.find("predict: accomp_truth")).c_str());
  // Bounds a little above what the untrained model reaches (60 ms and 96 ms
  // medians): the holds at the ends of the phrases are what it cannot know.
  EXPECT_GE(figure(run.out, "predict: accomp_truth=", "accomp_truth="), 50);
  EXPECT_LT(figure(run.out, "predict: accomp_truth=", "median_ms="), 100);
  EXPECT_GE(figure(run.out, "predict: coincident=", "coincident="), 30);
  EXPECT_LT(figure(run.out, "predict: coincident=", "median_ms="), 150);
}

}  // namespace
