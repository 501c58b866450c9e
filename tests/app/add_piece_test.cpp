/*
 * Tests adding a piece: the tag proposed from a file name, the refusals shown before a job runs,
 * the score's parts offered for the solo, and the background job that installs and aligns a piece
 * or leaves nothing behind. A synthetic accompaniment recording gives the aligner real notes to
 * find. Hand-corrected orchestra onsets are then moved, saved, read back and kept through a
 * realignment.
 */
#include "app/add_piece.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/engine_init.h"
#include "app/orchestra_realign.h"
#include "app/orchestra_times.h"
#include "app/piece_load.h"
#include "app/players.h"
#include "engine/core/clock.h"
#include "engine/performance/background_worker.h"
#include "engine/score/score_model.h"
#include "engine/takes/accomp_files.h"
#include "engine/takes/take_state.h"
#include "tests/support/test_support.h"
#include "tests/support/wav_file.h"

namespace fs = std::filesystem;

namespace {

const std::string TWINKLE = std::string(TEMBROOK_FIXTURES) + "/musicxml/twinkle.musicxml";

// The accompaniment (every part but the first) played as decaying
// harmonic tones, 10 % slower than written: a recording the alignment
// must find the notes in.
std::vector<float> played_accompaniment(const std::string& score_path, int rate) {
  MIDI_FILE score = read_score_file(score_path);
  const int solo = score_parts(score).front().number;
  // The accompaniment is played 1.1 times as slow as written and starts after half a second of
  // silence.
  const double stretch = 1.1, lead_in = 0.5;
  // The buffer holds the stretched score plus 1.5 s, which covers the 0.5 s lead-in and a tail.
  // Notes that would run past it are cut by the loop bound below.
  std::vector<float> out(static_cast<size_t>((midi_tick_seconds(score, score.end_tick) * stretch + 1.5) * rate));
  for (const MIDI_NOTE& n : score.notes) {
    if (midi_note_part(score, n) == solo) continue;
    const double on = lead_in + stretch * midi_tick_seconds(score, n.on_tick);
    const double off = lead_in + stretch * midi_tick_seconds(score, n.off_tick);
    // Equal-tempered pitch with MIDI note 69 at 440 Hz, so note 81 sounds at 880 Hz.
    const double hz = 440.0 * std::pow(2.0, (n.pitch - 69) / 12.0);
    for (size_t i = static_cast<size_t>(on * rate); i < static_cast<size_t>(off * rate) && i < out.size(); ++i) {
      const double t = static_cast<double>(i) / rate - on;
      double v = 0;
      // Four harmonics, each at 1/h of the fundamental's amplitude. The note then decays by e^-2
      // per second at an overall level of 0.15.
      for (int h = 1; h <= 4; ++h) v += std::sin(2 * M_PI * hz * h * t) / h;
      out[i] += static_cast<float>(0.15 * v * std::exp(-2.0 * t));
    }
  }
  return out;
}

// Twinkle with its accompaniment played into `recording` at `rate`.
MIDI_IMPORT twinkle_played_into(const std::string& recording, int rate) {
  // Part 1 is the solo, and the recording holds only the other parts, which the alignment must
  // locate.
  write_mono_wav(recording, played_accompaniment(TWINKLE, rate), rate);
  MIDI_IMPORT request;
  request.midi_path = TWINKLE;
  request.solo_part = 1;
  request.orchestra_audio = recording;
  request.tag = "twinkle";
  return request;
}

class AddPiece : public ::testing::Test {
 protected:
  // Every test needs the engine initialised, and engine_init must return 1.
  void SetUp() override { ASSERT_EQ(engine_init(), 1); }
  TempDataRoot data_;
};

}  // namespace

// Folders twinkle and twinkle-2 already exist, so the next free tag for twinkle is twinkle-3.
TEST_F(AddPiece, ProposesAPlainUnusedTagFromTheFilesName) {
  fs::create_directories(data_.root() + "scores/twinkle");
  fs::create_directories(data_.root() + "scores/twinkle-2");
  const struct {
    const char* path;
    const char* tag;
  } cases[] = {
      {"/music/twinkle.musicxml", "twinkle-3"},
      {"/music/Sonata in G (2nd mvt).mxl", "Sonata-in-G-2nd-mvt"},
      {"/music/.hidden.mid", "hidden"},
      {"/music/???.mid", "piece"},
  };
  // The cases cover spaces and brackets becoming hyphens or dropping out, a leading dot being
  // dropped, and a name with nothing usable left falling back to "piece".
  for (const auto& c : cases) EXPECT_EQ(proposed_tag(c.path), c.tag) << c.path;
}

TEST_F(AddPiece, RefusesWhatCannotRunInTheUsersWords) {
  fs::create_directories(data_.root() + "scores/taken");
  MIDI_IMPORT ok;
  ok.midi_path = TWINKLE;
  ok.solo_part = 1;
  ok.orchestra_audio = "/music/orchestra.flac";
  ok.tag = "twinkle";
  // An empty string means no refusal: the request may run.
  EXPECT_EQ(add_piece_refusal(ok), "");
  auto with = [&](auto change) {
    MIDI_IMPORT r = ok;
    change(r);
    return add_piece_refusal(r);
  };
  EXPECT_EQ(with([](MIDI_IMPORT& r) { r.midi_path.clear(); }), NO_SCORE_FILE);
  EXPECT_EQ(with([](MIDI_IMPORT& r) { r.solo_part = -1; }), NO_SOLO_PART);
  EXPECT_EQ(with([](MIDI_IMPORT& r) { r.orchestra_audio.clear(); }), NO_ORCHESTRA);
  EXPECT_EQ(with([](MIDI_IMPORT& r) { r.tag = "../up"; }), TAG_NOT_PLAIN);
  EXPECT_EQ(with([](MIDI_IMPORT& r) { r.tag = ".x"; }), TAG_NOT_PLAIN);
  // The tag "taken" is refused because its folder exists under scores/. The message quotes the
  // tag.
  EXPECT_EQ(with([](MIDI_IMPORT& r) { r.tag = "taken"; }),
            "A piece \"taken\" is already installed: choose another tag");
  // A table of note times is read before the job: its fault names it.
  TempDir dir;
  // A note-times table with a header row and rising times in both columns is accepted.
  write_text(dir.file("times.tsv"), "score\taudio\n0.5\t0.7\n1.0\t1.3\n");
  write_text(dir.file("backwards.tsv"), "0.5\t2.0\n1.0\t1.0\n");
  EXPECT_EQ(with([&](MIDI_IMPORT& r) { r.orchestra_times = dir.file("times.tsv"); }), "");
  for (const std::string& bad : {dir.file("backwards.tsv"), dir.file("missing.tsv")}) {
    const std::string refusal = with([&](MIDI_IMPORT& r) { r.orchestra_times = bad; });
    // A table whose second column goes backwards, or a file that does not exist, is refused with a
    // message that names the file.
    EXPECT_NE(refusal.find(bad), std::string::npos) << refusal;
  }
}

TEST_F(AddPiece, TheScoresPartsAreOfferedAndAnUnreadableFileIsNamed) {
  SCORE_CHOICE choice = read_score_choice(TWINKLE);
  EXPECT_EQ(choice.failure, "");
  // The fixture has two parts. Part 1's name joins both instruments, and part 2 has notes.
  ASSERT_EQ(choice.parts.size(), 2u);
  EXPECT_EQ(choice.parts[0].number, 1);
  EXPECT_EQ(choice.parts[0].name, "Grand Piano, Flute");
  EXPECT_GT(choice.parts[1].notes, 0);
  EXPECT_FALSE(choice.title.empty());

  TempDir dir;
  write_text(dir.file("broken.mid"), "MThd garbage");
  choice = read_score_choice(dir.file("broken.mid"));
  // A file that only begins like a MIDI header fails, the failure names the file, and no parts are
  // offered.
  EXPECT_NE(choice.failure.find(dir.file("broken.mid")), std::string::npos) << choice.failure;
  EXPECT_TRUE(choice.parts.empty());
}

// The window's job, on the background worker as the window runs it: the
// piece is installed, aligned and listed; a recording that is not of the
// piece is refused with its name and leaves nothing.
TEST_F(AddPiece, TheBackgroundJobInstallsThePieceOrLeavesNothing) {
  // The first run aligns a recording made at 44.1 kHz.
  TempDir dir;
  MIDI_IMPORT request = twinkle_played_into(dir.file("orchestra.wav"), 44100);
  request.title = "Twinkle";
  std::atomic<float> progress{0};
  ADD_PIECE_OUTCOME outcome;
  // Each run gets the request as it stands now, as the window's closure does.
  auto job = [&progress, &outcome](MIDI_IMPORT asked) {
    return [asked, &progress, &outcome] { return add_piece_job(asked, &progress, &outcome); };
  };
  ASSERT_TRUE(background_run(job(request)));
  // background_wait returns 1 for success, and the failure text is printed if it does not.
  ASSERT_EQ(background_wait(nullptr), 1) << outcome.failure;
  EXPECT_FLOAT_EQ(progress.load(), 1.0f);
  EXPECT_NE(outcome.report.find("\"Twinkle\" added as twinkle"), std::string::npos) << outcome.report;
  // Found in the recording, not interpolated between guesses.
  EXPECT_NE(outcome.report.find("0 from the note times, 6 aligned"), std::string::npos) << outcome.report;
  find_pieces();
  ASSERT_EQ(piece_list().size(), 1u);
  EXPECT_EQ(piece_list()[0].tag, "twinkle");
  EXPECT_TRUE(fs::exists(data_.root() + "scores/twinkle/twinkle.raw"));

  // Twenty seconds of silence at 48 kHz contain no notes to align, so the job must fail.
  write_mono_wav(dir.file("silence.wav"), std::vector<float>(48000 * 20, 0.0f), 48000);
  request.orchestra_audio = dir.file("silence.wav");
  request.tag = "twinkle-2";
  ASSERT_TRUE(background_run(job(request)));
  EXPECT_EQ(background_wait(nullptr), 0);
  EXPECT_NE(outcome.failure.find(dir.file("silence.wav")), std::string::npos) << outcome.failure;
  // outcome.report is empty again, so the failed run cleared the outcome rather than leaving the
  // first run's report in place.
  EXPECT_TRUE(outcome.report.empty()) << "the first run's outcome was kept";
  EXPECT_FALSE(fs::exists(data_.root() + "scores/twinkle-2"));
  find_pieces();
  EXPECT_EQ(piece_list().size(), 1u);
}

// Onsets corrected by hand: Save writes exactly the moved onset (the rest
// keep their times to the microsecond, not rounded to frames), flags it,
// learns the orchestra's timing again; aligning again keeps it.
TEST_F(AddPiece, OrchestraOnsetsCorrectedByHandAreSavedLearntFromAndKept) {
  TempDir dir;
  MIDI_IMPORT request = twinkle_played_into(dir.file("orchestra.wav"), 48000);
  // Imported directly, without the background worker, so the test can load the piece and edit its
  // onsets.
  const MIDI_IMPORT_RESULT imported = import_midi_piece(request);
  ASSERT_FALSE(imported.timing_model.empty());

  PIECE_LOAD load;
  load.folder = imported.folder;
  load.tag = "twinkle";
  load.orchestra = true;
  std::string failure;
  ASSERT_TRUE(load_piece(load, &failure)) << failure;
  ASSERT_TRUE(select_player_piece("default", "twinkle"));
  ORCHESTRA_TIMES times;
  ASSERT_TRUE(open_orchestra_times(&times, &failure)) << failure;
  ASSERT_EQ(static_cast<int>(times.notes.size()), score.num_accomp);
  // The spectrogram's frame count matches the recording's length within 2 frames.
  EXPECT_NEAR(times.spectrogram.frames, secs_to_frames(imported.orchestra_secs), 2);
  std::vector<float> before(score.num_accomp);
  // The score's orchestra times are kept from before, to show that moving a marker leaves them
  // alone and to compare with after the save.
  for (int k = 0; k < score.num_accomp; ++k) before[k] = score.accomp[k].orchestra_time;

  // The keys' rules move a marker of the view's own notes, never the score's.
  TAKE_VIEW view;
  orchestra_view_reset(&view, &times);
  ASSERT_TRUE(step_note(&view, 3));
  const int moved = view.current;
  const int32_t frame = times.notes[moved].frame;
  // The marker moves 4 frames later, and the note is flagged as fixed by hand.
  ASSERT_TRUE(move_marker(&view, 4));
  EXPECT_EQ(times.notes[moved].frame, frame + 4);
  EXPECT_TRUE(times.notes[moved].fixed);
  EXPECT_FLOAT_EQ(score.accomp[moved].orchestra_time, before[moved]);

  // The timing model is deleted so the save must learn it again; the asserts below check that the
  // file comes back.
  std::remove(imported.timing_model.c_str());
  const ORCHESTRA_TIMES_SAVED saved = save_orchestra_times(times);
  ASSERT_EQ(saved.failure, "");
  EXPECT_EQ(saved.onsets_moved, 1);
  EXPECT_EQ(saved.onsets_by_hand, 1);
  EXPECT_EQ(saved.timing_model, imported.timing_model);
  EXPECT_TRUE(fs::exists(imported.timing_model));
  std::vector<float> secs;
  ASSERT_EQ(read_orchestra_times(piece_path(), &secs), 1);
  for (int k = 0; k < score.num_accomp; ++k)
    EXPECT_NEAR(secs[k], k == moved ? frames_to_secs(frame + 4) : before[k], 1e-5) << "onset " << k;

  // Realigning the orchestra keeps the hand-set onset and its by-hand flag.
  const ORCHESTRA_REALIGNMENT again = realign_orchestra("twinkle");
  ASSERT_EQ(again.failure, "");
  EXPECT_EQ(again.onsets_by_hand, 1);
  EXPECT_NEAR(score.accomp[moved].orchestra_time, frames_to_secs(frame + 4), 1e-5);
  EXPECT_EQ(score.accomp[moved].orchestra_flag, ORCHESTRA_ONSET_BY_HAND);

  // A piece without a recording has no note times to correct.
  request.orchestra_audio.clear();
  request.tag = "bare";
  // An empty orchestra_audio imports the piece without a recording.
  import_midi_piece(request);
  load.folder = data_.root() + "scores/bare/";
  load.tag = "bare";
  load.orchestra = false;
  ASSERT_TRUE(load_piece(load, &failure)) << failure;
  // Without a recording there are no note times to open, and the failure says why.
  EXPECT_FALSE(open_orchestra_times(&times, &failure));
  EXPECT_NE(failure.find("no orchestra recording"), std::string::npos) << failure;
}
