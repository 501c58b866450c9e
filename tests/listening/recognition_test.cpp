// The spectral likelihood recognises a played note among its neighbours in
// the score: a tone rendered from a known pitch, and real violin notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/listening/features.h"
#include "engine/listening/likelihood.h"
#include "engine/listening/piece_listening.h"
#include "engine/listening/signals.h"
#include "engine/listening/state_kinds.h"
#include "engine/listening/templates.h"
#include "engine/listening/tokens.h"
#include "engine/score/piece.h"
#include "engine/score/score_model.h"
#include "tests/listening/listening_fixture.h"
#include "tests/support/corpus.h"

namespace {

class Recognition : public ::testing::Test {
 protected:
  void SetUp() override {
    listening_setup();
    settings.accomp_on_speakers = 0;  // the soloist alone in the microphone
  }
  void TearDown() override { settings.accomp_on_speakers = 1; }
};

// The sustained-state likelihood of note i is above that of every note
// within two places that sounds a different pitch.
bool beats_neighbours(int i, std::string* report) {
  double own = spectral_likelihood(5, i, KIND_NOTE);
  bool best = true;
  for (int j = std::max(0, i - 2); j <= std::min(score.num_solo - 1, i + 2); ++j) {
    if (j == i || score.solo[j].sounding.pitch[0] == score.solo[i].sounding.pitch[0]) continue;
    double other = spectral_likelihood(5, j, KIND_NOTE);
    if (other >= own) {
      best = false;
      *report += " note " + std::to_string(i) + " (" +
                 std::to_string(score.solo[i].sounding.pitch[0]) + ") lost to " +
                 std::to_string(score.solo[j].sounding.pitch[0]);
    }
  }
  return best;
}

}  // namespace

TEST_F(Recognition, RenderedToneScoresHighestForItsOwnNote) {
  for (int p : {60, 62, 64, 65, 67, 69, 71}) add_test_note({p});
  build_templates();
  const int played = 3;  // pitch 65
  double hz = 440 * std::pow(2.0, (65 - 69) / 12.0);
  auto tone = render_tone(hz, 1.0, 6000, 8);
  set_listening_signals(tone.data(), nullptr, tone.size());
  for (int t = 0; t < 10; ++t) token_features(t);
  std::string report;
  EXPECT_TRUE(beats_neighbours(played, &report)) << report;
  // The attack of the next note (its transition template) is also less likely.
  EXPECT_GT(spectral_likelihood(5, played, KIND_NOTE),
            spectral_likelihood(0, played + 1, KIND_SLUR));
}

TEST_F(Recognition, RecordedViolinNotesScoreHighestForTheirOwnNotes) {
  std::string root = corpus_dir() + "/bach10";
  if (!std::filesystem::exists(root))
    GTEST_SKIP() << "corpus not found at " << root << " (set TEMBROOK_CORPUS)";
  int tried = 0, recognised = 0;
  std::string report;
  for (const auto& piece : std::filesystem::directory_iterator(root)) {
    auto notes = corpus_violin_notes((piece.path() / "notes.tsv").string());
    auto audio = read_at_8k((piece.path() / "violin.flac").string());
    ASSERT_FALSE(audio.empty()) << piece.path();
    score_reset();
    for (const CorpusNote& n : notes) add_test_note({n.pitch});
    build_templates();
    set_listening_signals(audio.data(), nullptr, audio.size());
    for (size_t i = 0; i + 1 < notes.size(); ++i) {
      double on = notes[i].onset_secs, next = notes[i + 1].onset_secs;
      if (on < 0 || next < on + 0.3) continue;  // a steady part of at least 0.3 s
      // A token 120 ms into the note, past the attack.
      int64_t t = static_cast<int64_t>(secs_to_frames(on + 0.12));
      token_features(t - 1);
      token_features(t);
      ++tried;
      if (beats_neighbours(static_cast<int>(i), &report)) ++recognised;
    }
  }
  ASSERT_GT(tried, 50);
  // Real bowing, vibrato and room sound: at least 90 % of the notes.
  EXPECT_GE(recognised, 0.9 * tried) << recognised << " of " << tried << ":" << report;
  std::printf("recognised %d of %d recorded violin notes\n", recognised, tried);
}

TEST_F(Recognition, RenderedPieceLoadedFromItsFilesRecognisesItsNotes) {
  // A chorale imported from MIDI with its solo rendered by a synthesiser:
  // the templates come from the loader's sounding sets.
  const std::string folder = std::string(TEMBROOK_FIXTURES) + "/rendered/";
  ASSERT_EQ(read_piece((folder + "chorale").c_str()), 1) << score.failure;
  prepare_piece_listening();
  auto audio = read_at_8k(folder + "solo.flac");
  ASSERT_FALSE(audio.empty());
  set_listening_signals(audio.data(), nullptr, audio.size());

  std::ifstream truth(folder + "solo-truth.tsv");
  std::string line;
  std::getline(truth, line);  // pitch, score_sec, audio_sec
  std::vector<double> onsets;
  while (std::getline(truth, line)) onsets.push_back(std::stod(line.substr(line.rfind('\t') + 1)));
  int note = 0, tried = 0, recognised = 0;
  std::string report;
  for (size_t k = 0; k < onsets.size(); ++k, ++note) {
    while (note < score.num_solo && score.solo[note].sounding.num == 0) ++note;
    ASSERT_LT(note, score.num_solo);
    if (k + 1 < onsets.size() && onsets[k + 1] < onsets[k] + 0.3) continue;
    int64_t t = static_cast<int64_t>(secs_to_frames(onsets[k] + 0.12));
    token_features(t - 1);
    token_features(t);
    ++tried;
    if (beats_neighbours(note, &report)) ++recognised;
  }
  ASSERT_GT(tried, 20);
  EXPECT_GE(recognised, 0.9 * tried) << recognised << " of " << tried << ":" << report;
  std::printf("recognised %d of %d rendered chorale notes\n", recognised, tried);
}
