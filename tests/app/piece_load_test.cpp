#include "app/piece_load.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/engine_init.h"
#include "engine/audio/audio_state.h"
#include "engine/audio/ogg_decode.h"
#include "engine/listening/graph.h"
#include "engine/listening/length_model.h"
#include "engine/listening/signals.h"
#include "engine/listening/snapshot_store.h"
#include "engine/listening/templates.h"
#include "engine/prediction/belief_network.h"
#include "engine/score/score_model.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The rendered chorale installed as piece "chorale", its orchestra decoded.
class PieceLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(engine_init(), 1);
    folder_ = data_.root() + "scores/chorale/";
    fs::create_directories(folder_);
    for (const auto& f : fs::directory_iterator(fs::path(TEMBROOK_FIXTURES) / "rendered"))
      if (f.path().filename().string().rfind("chorale.", 0) == 0)
        fs::copy_file(f.path(), folder_ + f.path().filename().string());
    ASSERT_TRUE(decode_orchestra(folder_ + "chorale"));
  }

  PIECE_LOAD request(bool stages) const {
    PIECE_LOAD load;
    load.folder = folder_;
    load.tag = "chorale";
    load.player = "default";
    load.listening = load.prediction = load.orchestra = stages;
    return load;
  }

  TempDataRoot data_;
  std::string folder_;
};

}  // namespace

TEST_F(PieceLoad, RunsTheStagesAskedForAndOnlyThose) {
  std::string failure;
  ASSERT_TRUE(load_piece(request(true), &failure)) << failure;
  // Listening: the templates and the whole solo part's graph.
  int sounding = 0;
  while (score.solo[sounding].sounding.num == 0) ++sounding;
  double total = 0;
  for (int k = 0; k < NUM_BINS; ++k) total += solo_template(sounding)[k];
  EXPECT_NEAR(total, 1.0, 1e-4);
  EXPECT_GT(note_lengths.mean[sounding], 0);
  EXPECT_EQ(graph.last_note, score.num_solo - 1);
  // The orchestra recording and where its notes lie in it (frame 15.625 of
  // the parse is 0.5 s), and the network built.
  EXPECT_EQ(audio.orchestra.form, ORCHESTRA_SAMPLED);
  EXPECT_NEAR(score.accomp[0].orchestra_time, 0.5, 1e-6);
  EXPECT_GT(belief_network.num_components, 0);

  // A take followed and aligned under it, as far as listening keeps one.
  set_listening_signals(audio.recording.solo, nullptr, 8000);
  snapshots.num_tokens = 30;

  // The score alone: nothing of the first load is left over.
  ASSERT_TRUE(load_piece(request(false), &failure)) << failure;
  EXPECT_GT(score.num_solo, 0);
  EXPECT_EQ(graph.num_states, 0);
  EXPECT_EQ(listening_signals.num_samples, 0);
  EXPECT_EQ(snapshots.num_tokens, 0);
  EXPECT_EQ(belief_network.num_components, 0);
  total = 0;
  for (int k = 0; k < NUM_BINS; ++k) total += solo_template(sounding)[k] + transition_template(sounding)[k];
  EXPECT_EQ(total, 0.0);
  EXPECT_EQ(note_lengths.mean[sounding], 0.0f);
  EXPECT_EQ(audio.orchestra.form, ORCHESTRA_NONE);
}

TEST_F(PieceLoad, AFailedStageSaysWhich) {
  // Each case takes one more file away, so each fails at an earlier stage.
  struct Case {
    const char* what;
    const char* remove;
    std::string player;
    std::string failure;
  };
  const Case cases[] = {
      {"a player name that cannot be a folder", nullptr, "a/b", "\"a/b\" is not a plain player name"},
      {"the orchestra's parse", "chorale.times", "default", "no orchestra parse for chorale"},
      {"the orchestra recording", "chorale.raw", "default", "no orchestra recording for chorale"},
      {"the score", "chorale.bar", "default", "Couldn't read score: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.remove) fs::remove(folder_ + c.remove);
    PIECE_LOAD load = request(true);
    load.player = c.player;
    std::string failure;
    EXPECT_FALSE(load_piece(load, &failure));
    EXPECT_EQ(failure.substr(0, c.failure.size()), c.failure);
  }
}

TEST_F(PieceLoad, ADamagedRoomIsToldAndANoisyRecordingRefusedNamingTheFile) {
  std::string failure;
  ASSERT_TRUE(load_piece(request(true), &failure)) << failure;
  EXPECT_EQ(piece_load_warning(), "");

  // The room's levels only temper the listening: the piece loads with an
  // average room, and the musician is told which file was passed over.
  const std::string room = data_.root() + "background.dat";
  write_text(room, "0.1 nan 0.3\n");
  ASSERT_TRUE(load_piece(request(true), &failure)) << failure;
  EXPECT_EQ(piece_load_warning().rfind(room + ": level 2 is not a number", 0), 0u) << piece_load_warning();
  // Only a load that reads the room hears of it.
  ASSERT_TRUE(load_piece(request(false), &failure)) << failure;
  EXPECT_EQ(piece_load_warning(), "");
  fs::remove(room);

  // One byte before a 16-bit recording turns every sample after it into
  // noise that would stop the rehearsal (from the first note, at 0.5 s):
  // refused, with the likely cause.
  const std::string raw = folder_ + "chorale.raw";
  const std::string samples = read_text(raw);
  write_text(raw, "x" + samples);
  EXPECT_FALSE(load_piece(request(true), &failure));
  EXPECT_EQ(failure.rfind(raw + ": the orchestra recording turns to loud noise at 0.5 s", 0), 0u) << failure;
  EXPECT_NE(failure.find("odd number of bytes"), std::string::npos) << failure;
  EXPECT_NE(failure.find("decode-orchestra chorale"), std::string::npos) << failure;
}
