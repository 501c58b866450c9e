// The follower and the alignment on the corpus's recorded violins, each
// against its score and hand-checked onsets. Skips when the corpus is absent.
//
// Without trained feature models only the spectrum tells notes apart: a
// note that repeats the pitch before it has nothing to mark its onset, so
// these checks hold the changes of pitch to account. The full figures
// come from tembrook-cli evaluate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/listening/alignment.h"
#include "engine/listening/follower.h"
#include "engine/listening/graph.h"
#include "engine/listening/length_model.h"
#include "engine/listening/signals.h"
#include "engine/listening/templates.h"
#include "engine/score/score_model.h"
#include "engine/score/writable_score.h"
#include "engine/takes/take_state.h"
#include "tests/listening/listening_fixture.h"
#include "tests/support/corpus.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

TEST(CorpusFollowing, RecordedViolinsAreFollowedAndAlignedAtEveryChangeOfPitch) {
  const std::string root = corpus_dir() + "/bach10";
  if (!fs::exists(root)) GTEST_SKIP() << "corpus not found at " << root << " (set TEMBROOK_CORPUS)";
  TempDataRoot data;
  int changes = 0, aligned_100 = 0, heard_100 = 0;
  for (const auto& piece : fs::directory_iterator(root)) {
    SCOPED_TRACE(piece.path().string());
    std::vector<CorpusNote> notes = corpus_violin_notes((piece.path() / "notes.tsv").string());
    std::vector<int16_t> solo = read_soloist_8k((piece.path() / "violin.flac").string());
    ASSERT_FALSE(solo.empty());
    listening_setup();
    follower_reset();
    settings.accomp_on_speakers = 0;
    // The score's own timing: every note's nominal length at 2 s a whole note.
    for (size_t i = 0; i < notes.size(); ++i) {
      int n = add_test_note({notes[i].pitch});
      double next = i + 1 < notes.size() ? notes[i + 1].score_secs : notes[i].score_secs + 1;
      writable_score.solo[n].length = static_cast<float>((next - notes[i].score_secs) / 2);
    }
    compute_length_model(nullptr, 0);
    build_templates();
    set_listening_signals(solo.data(), nullptr, static_cast<int64_t>(solo.size()));
    ASSERT_TRUE(select_player_piece("default", piece.path().filename().string()));
    ASSERT_TRUE(select_take("violin"));
    set_dp_range(score.solo[0].wholerat, score.solo[score.num_solo - 1].wholerat);
    build_graph(follower.first_note, follower.last_note);
    ASSERT_TRUE(align_take());
    follow_take();
    settings.accomp_on_speakers = 1;

    for (size_t i = 1; i < notes.size(); ++i) {
      if (notes[i].onset_secs < 0 || notes[i].pitch == notes[i - 1].pitch) continue;
      const SOLO_NOTE& note = score.solo[i];
      ++changes;
      aligned_100 += std::fabs(note.onset_secs - notes[i].onset_secs) <= 0.1;
      heard_100 += note.heard && std::fabs(note.online_onset_secs - notes[i].onset_secs) <= 0.1;
    }
  }
  ASSERT_GT(changes, 200);
  EXPECT_GE(aligned_100, 0.9 * changes) << aligned_100 << " of " << changes;
  EXPECT_GE(heard_100, 0.9 * changes) << heard_100 << " of " << changes;
  std::printf("changes of pitch within 100 ms: aligned %d, heard %d, of %d\n", aligned_100,
              heard_100, changes);
}
