// import-midi end to end: the files it writes say what the MIDI file says,
// and a refused import leaves nothing behind.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/stop.h"
#include "engine/score/piece.h"
#include "engine/score/score_model.h"
#include "tests/import/midi_bytes.h"
#include "tests/support/test_support.h"
#include "tests/support/wav_file.h"
#include "engine/import/note_times.h"

namespace fs = std::filesystem;

namespace {

void write_bytes(const std::string& path, const Bytes& b) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::vector<std::string> lines_of(const std::string& path) {
  std::istringstream in(read_text(path));
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> lines_of_text(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  if (fs::exists(folder))
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  return names;
}

// 3/4 at 100 bpm, padded pickup of one beat (the first note at beat 3), a
// change to 2/4 and 150 bpm at the fourth full bar. Division 96: a quarter
// is 96 ticks, a whole note 384.
//   solo (track 1): c5 at 192-288, d5 at 288-480, e5 at 480-672 and a
//     chord g4+b4 at 1152-1248 (bar 4, in 2/4)
//   accompaniment (tracks 2 and 3): c3 at 192-480; e3 at 288-384 and
//     g3 at 480-1248
Bytes sample_midi() {
  Bytes conductor = concat({time_sig_event(0, 3, 2), tempo_event(0, 600000),
                            ev(0, {0xFF, 0x03, 0x04, 'S', 'o', 'n', 'g'}),
                            time_sig_event(1152, 2, 2), tempo_event(0, 400000)});
  Bytes solo = concat({ev(192, {0x90, 72, 90}), ev(96, {0x80, 72, 0}), ev(0, {0x90, 74, 91}),
                       ev(192, {0x80, 74, 0}), ev(0, {0x90, 76, 92}), ev(192, {0x80, 76, 0}),
                       ev(480, {0x90, 67, 60}), ev(0, {71, 61}), ev(96, {67, 0}), ev(0, {71, 0})});
  Bytes bass = concat({ev(192, {0x91, 48, 70}), ev(288, {0x81, 48, 0})});
  Bytes tenor = concat({ev(288, {0x92, 52, 71}), ev(96, {0x82, 52, 0}), ev(96, {0x92, 55, 72}),
                        ev(768, {0x82, 55, 0})});
  return concat({header(1, 4, 96), track(conductor), track(solo), track(bass), track(tenor)});
}

class ImportMidi : public ::testing::Test {
 protected:
  TempDataRoot data;
  TempDir work;
  std::string midi = work.file("score.mid");
  std::string scores = data.root() + "scores/";
  void SetUp() override { write_bytes(midi, sample_midi()); }
};

}  // namespace

TEST_F(ImportMidi, WritesMeasuresTemposAndEventsAsTheFileHasThem) {
  CliRun run = run_cli("import-midi " + midi + " --tag song --solo-track 1");
  ASSERT_EQ(run.status, 0) << run.out;
  std::string stem = scores + "song/song";

  EXPECT_EQ(lines_of(stem + ".nam"), std::vector<std::string>{"Song"});
  EXPECT_EQ(lines_of(stem + ".info")[0], "pickup = 1/4");
  // Lead-in of two beats dropped: bars of 3/4 from 1/4, the fourth in 2/4
  // holds the last note-off.
  EXPECT_EQ(lines_of(stem + ".bar"),
            (std::vector<std::string>{"pickup = 1/4", "1 3/4", "2 3/4", "3 3/4", "4 2/4"}));
  // Quarters per minute from microseconds per quarter; the second change
  // at tick 1152 - 192 = 960 = 5/2.
  EXPECT_EQ(lines_of(stem + ".tch"),
            (std::vector<std::string>{"0/1\t1/4 = 100.0000", "5/2\t1/4 = 150.0000"}));
  EXPECT_EQ(lines_of(stem + ".solo"), (std::vector<std::string>{
                                          "1/4-pickup_c5 0/1 90 72 90",
                                          "1+0/1_c5 1/4 80 72 0",
                                          "1+0/1_d5 1/4 90 74 91",
                                          "1+1/2_d5 3/4 80 74 0",
                                          "1+1/2_e5 3/4 90 76 92",
                                          "2+1/4_e5 5/4 80 76 0",
                                          "4+0/1_g4 5/2 90 67 60",
                                          "4+0/1_b4 5/2 90 71 61",
                                          "4+1/4_g4 11/4 80 67 0",
                                          "4+1/4_b4 11/4 80 71 0",
                                      }))
      << "note-offs sort before note-ons at one position";
  EXPECT_EQ(lines_of(stem + ".acc"), (std::vector<std::string>{
                                         "1/4-pickup_c3 0/1 90 48 70",
                                         "1+0/1_e3 1/4 90 52 71",
                                         "1+1/4_e3 1/2 80 52 0",
                                         "1+1/2_c3 3/4 80 48 0",
                                         "1+1/2_g3 3/4 90 55 72",
                                         "4+1/4_g3 11/4 80 55 0",
                                     }));
  EXPECT_NE(run.out.find("solo: track 1, 5 notes; accompaniment: tracks 2, 3, 3 notes"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(entries(scores), std::vector<std::string>{"song"});

  // The loader reads it: one solo note per distinct solo event time (0, 1/4,
  // 3/4, 5/4, 5/2, 11/4), one accompaniment note per accompaniment time
  // (0, 1/4, 1/2, 3/4, 11/4).
  ASSERT_EQ(read_piece(stem.c_str(), ""), 1) << score.failure;
  EXPECT_EQ(score.num_measures, 4);
  EXPECT_EQ(rat_cmp(score.pickup, RAT{1, 4}), 0);
  EXPECT_EQ(score.num_solo, 6);
  EXPECT_EQ(score.num_accomp_built, 5);
  EXPECT_NE(run.out.find("solo notes: 6"), std::string::npos) << "the piece-info summary";
}

TEST_F(ImportMidi, AShortFirstBarIsThePickupAndFormatZeroPartsAreChannels) {
  // One track: 1/4 then 4/4 at tick 96; solo on channel 1, accompaniment on 2.
  Bytes body = concat({time_sig_event(0, 1, 2), time_sig_event(96, 4, 2), ev(0, {0x90, 72, 80}),
                       ev(0, {0x91, 48, 80}), ev(384, {0x80, 72, 0}), ev(0, {0x81, 48, 0})});
  write_bytes(midi, concat({header(0, 1, 96), track(body)}));
  CliRun run = run_cli("import-midi " + midi + " --tag short --solo-track 1 --title 'A Title'");
  ASSERT_EQ(run.status, 0) << run.out;
  std::string stem = scores + "short/short";
  EXPECT_EQ(lines_of(stem + ".bar"), (std::vector<std::string>{"pickup = 1/4", "1 4/4"}));
  EXPECT_EQ(lines_of(stem + ".solo"),
            (std::vector<std::string>{"1+0/1_c5 1/4 90 72 80", "1+1/1_c5 5/4 80 72 0"}));
  EXPECT_EQ(lines_of(stem + ".acc")[0], "1+0/1_c3 1/4 90 48 80");
  EXPECT_EQ(lines_of(stem + ".nam")[0], "A Title");
}

TEST_F(ImportMidi, RefusesCleanlyAndLeavesNothingWritten) {
  std::string truncated = work.file("truncated.mid");
  Bytes whole = sample_midi();
  write_bytes(truncated, Bytes(whole.begin(), whole.begin() + 60));
  std::string silence = work.file("not-audio.wav");
  write_text(silence, "not audio at all");
  std::string times = work.file("times.tsv");
  write_text(times, "0\t0\n");
  std::string backwards = work.file("backwards.tsv");
  write_text(backwards, "1.2\t0.5\n3.0\t1.5\n1.8\t1.7\n");
  std::string quiet = work.file("quiet.wav");
  write_mono_wav(quiet, std::vector<float>(48000, 0.0f), 48000);
  struct Case {
    std::string args, message;
  };
  const Case cases[] = {
      {truncated + " --tag a --solo-track 1", truncated + ": byte "},
      {midi + " --tag a --solo-track 5", "solo track 5 has no notes (tracks with notes: 1, 2, 3)"},
      {midi + " --tag a --solo-track 1 --accomp-tracks 2,1", "track 1 cannot be both solo"},
      {midi + " --tag ../a --solo-track 1", "cannot be a piece tag"},
      {midi + " --tag .a --solo-track 1", "cannot be a piece tag"},
      {midi + " --tag a --solo-track 1 --orchestra-times " + times, "need their orchestra recording"},
      {midi + " --tag a --solo-track 1 --orchestra " + quiet, quiet + ": the recording is silent"},
      {midi + " --tag a --solo-track 1 --orchestra " + quiet + " --orchestra-times " + backwards,
       backwards + ": line 2: the times go backwards"},
      // Fails after the score files are written: they must go too.
      {midi + " --tag a --solo-track 1 --orchestra " + silence + " --orchestra-times " + times,
       "couldn't read " + silence},
  };
  for (const Case& c : cases) {
    CliRun run = run_cli("import-midi " + c.args);
    EXPECT_EQ(run.status, 1) << c.args << "\n" << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << c.args << "\n" << run.out;
    EXPECT_TRUE(entries(scores).empty()) << c.args;
  }
  // No solo part chosen: the parts are listed to choose from.
  CliRun listing = run_cli("import-midi " + midi + " --tag a");
  EXPECT_EQ(listing.status, 2);
  for (const char* line : {"part  1  (no name)", "part  2  (no name)", "part  3  (no name)", "    5 notes",
                           "choose the solo part with --solo-track"})
    EXPECT_NE(listing.out.find(line), std::string::npos) << line << "\n" << listing.out;
}

TEST_F(ImportMidi, AnExistingPieceIsKeptUnlessReplaced) {
  ASSERT_EQ(run_cli("import-midi " + midi + " --tag p --solo-track 1").status, 0);
  CliRun again = run_cli("import-midi " + midi + " --tag p --solo-track 2 --accomp-tracks 3");
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.out.find("already exists"), std::string::npos) << again.out;
  EXPECT_EQ(lines_of(scores + "p/p.info")[1], "solo_part = 1");

  CliRun replaced =
      run_cli("import-midi " + midi + " --tag p --solo-track 2 --accomp-tracks 3 --replace");
  ASSERT_EQ(replaced.status, 0) << replaced.out;
  EXPECT_EQ(lines_of(scores + "p/p.info")[1], "solo_part = 2");
  EXPECT_EQ(entries(scores), std::vector<std::string>{"p"});
}

TEST_F(ImportMidi, OrchestraBecomes48kMonoAndOnsetsWithoutTimesAreInterpolated) {
  // One second of a 441 Hz sine at 44.1 kHz, in both channels.
  std::string wav = work.file("orchestra.wav");
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(wav.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  std::vector<float> frames(2 * 44100);
  for (int i = 0; i < 44100; ++i)
    frames[2 * i] = frames[2 * i + 1] = 0.5f * std::sin(2 * M_PI * 441 * i / 44100.0);
  sf_writef_float(f, frames.data(), 44100);
  sf_close(f);
  // Accompaniment onsets at 1.2, 1.8 and 3.0 s of the MIDI file (the
  // lead-in counts); the middle one has no line.
  std::string times = work.file("times.tsv");
  write_text(times, "score_seconds\taudio_seconds\n1.200\t0.10\n3.000\t1.90\n");

  CliRun run = run_cli("import-midi " + midi + " --tag o --solo-track 1 --orchestra " + wav +
                       " --orchestra-times " + times);
  ASSERT_EQ(run.status, 0) << run.out;
  // A second of one tone cannot be aligned to the notes: the lines alone place them.
  EXPECT_NE(run.out.find("accompaniment onsets: 2 from the note times, 0 aligned, 3 interpolated"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("the alignment was not used (" + wav + ": the recording (1.0 s of sound) is much shorter"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("warning: 3 of 5 accompaniment onsets were interpolated"), std::string::npos) << run.out;
  // Every accompaniment note of the loaded piece, note-off times included,
  // placed in the recording: between the two lines at their slope (1), and
  // beyond the last (7.6 s in the file, after the tempo change) along it.
  EXPECT_EQ(
      lines_of(scores + "o/o.atm"),
      (std::vector<std::string>{"atm_1/4-pickup\t 0.100", "atm_1+0/1\t 0.700", "atm_1+1/4\t 1.300",
                                "atm_1+1/2\t 1.900", "atm_4+1/4\t 6.500"}));
  std::vector<std::string> parse = lines_of(scores + "o/o.times");
  ASSERT_EQ(parse.size(), 9u);
  EXPECT_EQ(parse[3], "lastnote = 4");
  EXPECT_EQ(parse[4], "atm_1/4-pickup\t3.125000\t0");  // analysis frames of 32 ms
  std::string raw = read_text(scores + "o/o.raw");
  ASSERT_NEAR(raw.size() / 2.0, 48000, 2);
  double peak = 0;
  for (size_t i = 2 * 1000; i + 1 < raw.size() - 2 * 1000; i += 2) {
    auto s = static_cast<int16_t>(static_cast<uint8_t>(raw[i]) |
                                  (static_cast<uint8_t>(raw[i + 1]) << 8));
    peak = std::max(peak, std::fabs(s / 32767.0));
  }
  EXPECT_NEAR(peak, 0.5, 0.01);
  EXPECT_TRUE(fs::exists(scores + "o/o.ogg"));
  // The piece starts with the timing of its own orchestra.
  EXPECT_NE(read_text(scores + "o/o_accomp_only.bnt").find("tag = bbone_phrase_start_1/4-pickup"),
            std::string::npos);
}

TEST_F(ImportMidi, AFullDiskNamesThePiecesFileAndTheReasonAndLeavesNothing) {
  // Two seconds of 48 kHz audio (192000 bytes as ".raw") where no file may
  // pass 100000 bytes.
  std::string wav = work.file("orchestra.wav");
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(wav.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  std::vector<float> tone(96000);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.3f * std::sin(2 * M_PI * 440 * i / 48000.0);
  sf_writef_float(f, tone.data(), static_cast<sf_count_t>(tone.size()));
  sf_close(f);
  std::string times = work.file("times.tsv");
  write_text(times, "1.200\t0.10\n");

  CliRun run = run_shell("trap '' XFSZ; exec prlimit --fsize=100000 -- " + std::string(TEMBROOK_CLI_PATH) +
                         " import-midi " + midi + " --tag o --solo-track 1 --orchestra " + wav +
                         " --orchestra-times " + times);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("couldn't write " + scores + "o/o.raw: File too large"), std::string::npos)
      << run.out;
  EXPECT_EQ(entries(scores), std::vector<std::string>{});
}

TEST(NoteTimes, MergesVoicesIntoTheMedianAndPlacesOnsetsBetweenLines) {
  TempDir dir;
  std::string path = dir.file("t.tsv");
  // Three voices at 1.0 s (one late), one line at 2.0 s and 4.0 s.
  write_text(path, "1.000\t10.00\n1.001\t10.02\n1.000\t10.30\n2.0\t11.0\n4.0\t15.0\n");
  std::vector<NOTE_TIME> t = read_note_times(path);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_DOUBLE_EQ(t[0].audio_secs, 10.02);
  struct Case {
    double score_secs, audio_secs;
    bool from_file;
  };
  const Case cases[] = {
      {1.002, 10.02, true},  // within 5 ms of a line
      {3.0, 13.0, false},    // between 2.0 and 4.0
      {0.5, 9.53, false},    // before the first: the first segment's slope
      {5.0, 17.0, false},    // after the last
  };
  for (const Case& c : cases) {
    PLACED_ONSET p = place_onset(t, c.score_secs);
    EXPECT_NEAR(p.audio_secs, c.audio_secs, 1e-9) << c.score_secs;
    EXPECT_EQ(p.from_file, c.from_file) << c.score_secs;
  }
  write_text(path, "1.0\t2.0\nthree\tfour\n");
  EXPECT_EQ(stop_message([&] { read_note_times(path); }),
            path + ": line 2: not \"score_seconds<TAB>audio_seconds\"");
}

namespace {

void write_sine_wav(const std::string& path, int rate, double secs) {
  std::vector<float> x(static_cast<size_t>(rate * secs));
  for (size_t i = 0; i < x.size(); ++i) x[i] = 0.25f * std::sin(2 * M_PI * 440 * i / rate);
  write_mono_wav(path, x, rate);
}

}  // namespace

TEST_F(ImportMidi, ImportTakeMakesTheNextTakeWithItsAudioAndTruth) {
  ASSERT_EQ(run_cli("import-midi " + midi + " --tag song --solo-track 1").status, 0);
  std::string wav = work.file("take.wav");
  write_sine_wav(wav, 44100, 2.0);
  // Solo onsets in the MIDI file: 1.2, 1.8, 3.0 and the chord at 7.2 s.
  // The d5 has no truth; the row at 9.9 s matches no note.
  std::string truth = work.file("truth.tsv");
  write_text(truth,
             "pitch\tscore_sec\taudio_sec\n72\t1.200\t0.5\n74\t1.800\t\n76\t3.000\t1.25\n"
             "67\t7.200\t1.9\n71\t7.200\t1.9\n60\t9.900\t2.5\n");
  CliRun run = run_cli("import-take song " + wav + " --player Ann --truth " + truth +
                       " --truth-column audio_sec");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(lines_of_text(run.out).back(), "song.000");
  EXPECT_NE(run.out.find("true onsets for 3 of 4 played solo notes"), std::string::npos) << run.out;

  std::string stem = data.root() + "audio/Ann/song/song.000";
  EXPECT_NEAR(fs::file_size(stem + ".48k") / 2.0, 96000, 2);
  EXPECT_EQ(fs::file_size(stem + ".raw"), 62u * 512);  // whole 32 ms frames of 8 kHz
  EXPECT_EQ(lines_of(stem + ".truth"),
            (std::vector<std::string>{"solo_1/4-pickup\t 0.500", "solo_1+1/2\t 1.250",
                                      "solo_4+0/1\t 1.900"}));

  EXPECT_EQ(lines_of_text(run_cli("import-take song " + wav + " --player Ann").out).back(),
            "song.001");
  struct Case {
    std::string args, message;
  };
  const Case refused[] = {
      {"nosuch " + wav, "Couldn't read score"},
      {"song " + wav + " --player ../x", "cannot be a player name"},
      {"song " + wav + " --player Ann --truth " + truth + " --truth-column gt", "no column \"gt\""},
      {"song " + work.file("none.wav") + " --player Ann", "couldn't read"},
  };
  for (const Case& c : refused) {
    CliRun r = run_cli("import-take " + c.args);
    EXPECT_EQ(r.status, 1) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
  // Nothing of the refused takes stays behind.
  EXPECT_EQ(entries(data.root() + "audio/Ann/song").size(), 5u);
}
