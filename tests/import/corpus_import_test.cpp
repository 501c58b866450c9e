// The six corpus chorales import with their takes, and each piece holds
// what its MIDI file and note table say. Skips when the corpus is absent.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/measure/true_onsets.h"
#include "engine/score/piece.h"
#include "engine/score/score_model.h"
#include "tests/support/corpus.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A piece file's note-ons as (pitch, milliseconds in the MIDI file),
// from the positions, the one tempo and the silence dropped before the
// pickup (the first bar's length less the pickup).
std::vector<std::pair<int, long>> note_ons_ms(const std::string& stem, const char* ext) {
  int pn = 0, pd = 1, bn = 0, bd = 1, index;
  double bpm = 0;
  std::sscanf(read_text(stem + ".bar").c_str(), "pickup = %d/%d\n%d %d/%d", &pn, &pd, &index, &bn,
              &bd);
  std::sscanf(read_text(stem + ".tch").c_str(), "%*d/%*d 1/4 = %lf", &bpm);
  double lead_in_wholes = double(bn) / bd - double(pn) / pd;
  std::vector<std::pair<int, long>> out;
  std::ifstream in(stem + ext);
  for (std::string line; std::getline(in, line);) {
    int num, den, status, pitch;
    if (std::sscanf(line.c_str(), "%*s %d/%d %x %d", &num, &den, &status, &pitch) == 4 &&
        status == 0x90)
      out.push_back({pitch, std::lround((double(num) / den + lead_in_wholes) * 240 / bpm * 1000)});
  }
  return out;
}

bool holds(const std::vector<std::pair<int, long>>& ons, int pitch, long ms) {
  for (const auto& [p, t] : ons)
    if (p == pitch && std::labs(t - ms) <= 1) return true;
  return false;
}

size_t lines(const std::string& path) {
  std::ifstream in(path);
  size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

long frames_of(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return -1;
  sf_close(f);
  return static_cast<long>(info.frames);
}

}  // namespace

TEST(CorpusImport, EveryChoraleBecomesAPieceThatMatchesItsScore) {
  std::string corpus = corpus_dir() + "/bach10/";
  if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus << "; skipping";
  TempDir root;
  std::string command = std::string("TEMBROOK_CORPUS=") + corpus +
                        "/.. TEMBROOK_CLI=" + TEMBROOK_CLI_PATH + " " + TEMBROOK_SOURCE_DIR +
                        "/tools/import-corpus " + root.path() + " > " + root.file("log.txt") +
                        " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << read_text(root.file("log.txt"));

  int pieces = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    std::string name = entry.path().filename();
    std::string stem = root.path() + "scores/" + name + "/" + name;
    ASSERT_TRUE(fs::exists(stem + ".nam")) << name;
    // Every note of the table is a note-on of its part at its time. The
    // MIDI files hold a few repeated notes that the table merges.
    std::vector<std::pair<int, long>> solo = note_ons_ms(stem, ".solo");
    std::vector<std::pair<int, long>> accomp = note_ons_ms(stem, ".acc");
    std::ifstream notes(entry.path() / "notes.tsv");
    std::string line;
    std::getline(notes, line);
    size_t rows_solo = 0, rows_accomp = 0;
    while (std::getline(notes, line)) {
      char part[32];
      int pitch;
      double score_sec;
      ASSERT_EQ(std::sscanf(line.c_str(), "%31s %d %lf", part, &pitch, &score_sec), 3) << line;
      bool is_solo = std::string(part) == "violin";
      ++(is_solo ? rows_solo : rows_accomp);
      EXPECT_TRUE(holds(is_solo ? solo : accomp, pitch, std::lround(score_sec * 1000)))
          << name << ": " << line;
    }
    EXPECT_EQ(solo.size(), rows_solo) << name;
    EXPECT_GE(accomp.size(), rows_accomp) << name;
    EXPECT_LE(accomp.size(), rows_accomp + rows_accomp / 10) << name;
    // The orchestra recording, already at 48 kHz, keeps every sample.
    EXPECT_EQ(static_cast<long>(fs::file_size(stem + ".raw")) / 2,
              frames_of((entry.path() / "accomp.flac").string()))
        << name;
    // The loader reads it, with one onset per violin note of the table.
    ASSERT_EQ(read_piece(stem.c_str(), ""), 1) << name << ": " << score.failure;
    size_t attacks = 0;
    for (int k = 0; k < score.num_solo; ++k)
      for (int i = 0; i < score.solo[k].sounding.num; ++i)
        attacks += score.solo[k].sounding.attacked[i];
    EXPECT_EQ(attacks, rows_solo) << name;
    EXPECT_TRUE(fs::exists(stem + ".times")) << name;
    // Seven takes (as recorded, two rubato versions, four of one
    // interpretation), each with the truth of every violin note the
    // annotation times and an ideal time for every orchestra note.
    std::string takes = root.path() + "audio/default/" + name + "/" + name;
    for (const char* number : {".000", ".001", ".002", ".003", ".004", ".005", ".006"}) {
      EXPECT_TRUE(fs::exists(takes + number + ".raw")) << name << number;
      size_t truth_lines = lines(takes + number + ".truth");
      EXPECT_GE(truth_lines + 3, rows_solo) << name << number;
      EXPECT_LE(truth_lines, rows_solo) << name << number;
      EXPECT_EQ(lines(takes + number + ".ideal"), static_cast<size_t>(score.num_accomp)) << name << number;
    }
    // The soloist who played with the recording needs the recording as it is.
    const TRUE_ONSETS recorded = read_true_onsets(stem + ".atm");
    for (const auto& [note, secs] : read_true_onsets(takes + ".000.ideal"))
      EXPECT_NEAR(secs, recorded.at(note), 0.0015) << name << " " << note;
    ++pieces;
  }
  EXPECT_EQ(pieces, 6);
  // Nearly every accompaniment note has a time of its own in the table;
  // the others are repeated notes the table merges and note-off times.
  std::istringstream log(read_text(root.file("log.txt")));
  for (std::string line; std::getline(log, line);) {
    int from_file = 0, interpolated = 0;
    const char* form =
        "orchestra: %*f s at 48 kHz; accompaniment onsets: %d from the note times, %d";
    if (std::sscanf(line.c_str(), form, &from_file, &interpolated) == 2) {
      EXPECT_LE(interpolated * 10, from_file + interpolated) << line;
    }
  }
}

TEST(CorpusImport, AnOrchestraRecordingOfSeveralMinutesImportsWhole) {
  std::string chorale = corpus_dir() + "/bach10/01-AchGottundHerr/";
  if (!fs::exists(chorale)) GTEST_SKIP() << "no corpus at " << chorale << "; skipping";
  // The chorale's accompaniment eight times over: about four minutes, a
  // concerto movement's order of length, made here rather than committed.
  SF_INFO in_info{};
  SNDFILE* in = sf_open((chorale + "accomp.flac").c_str(), SFM_READ, &in_info);
  ASSERT_NE(in, nullptr);
  std::vector<short> once(static_cast<size_t>(in_info.frames));
  ASSERT_EQ(sf_readf_short(in, once.data(), in_info.frames), in_info.frames);
  sf_close(in);
  constexpr int REPEATS = 8;
  TempDataRoot data;
  TempDir work;
  std::string wav = work.file("long.wav");
  SF_INFO out_info{};
  out_info.samplerate = 48000;
  out_info.channels = 1;
  out_info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* out = sf_open(wav.c_str(), SFM_WRITE, &out_info);
  ASSERT_NE(out, nullptr);
  for (int r = 0; r < REPEATS; ++r) sf_writef_short(out, once.data(), in_info.frames);
  sf_close(out);
  long total = in_info.frames * REPEATS;
  ASSERT_GT(total, 48000L * 180);

  std::string times = work.file("times.tsv");
  std::string table;
  for (const NoteRow& r : read_note_rows(chorale + "notes.tsv"))
    if (r.part != "violin" && !r.audio_sec_gt.empty())
      table += r.score_sec + "\t" + r.audio_sec_gt + "\n";
  write_text(times, table);
  CliRun run = run_cli("import-midi " + chorale + "score.mid --tag long --solo-track 1 " +
                       "--accomp-tracks 2,3,4 --orchestra " + wav + " --orchestra-times " + times);
  ASSERT_EQ(run.status, 0) << run.out;

  // Every sample in place, the last repeat's as much as the first's.
  std::string stem = data.root() + "scores/long/long";
  std::string raw = read_text(stem + ".raw");
  ASSERT_EQ(static_cast<long>(raw.size()) / 2, total);
  int worst = 0;
  for (long i = 0; i < total; i += 997) {
    auto s = static_cast<int16_t>(static_cast<uint8_t>(raw[2 * i]) |
                                  (static_cast<uint8_t>(raw[2 * i + 1]) << 8));
    worst = std::max(worst, std::abs(s - once[static_cast<size_t>(i % in_info.frames)]));
  }
  EXPECT_LE(worst, 1);  // full scale 32768 read, 32767 written
  if (fs::exists(stem + ".ogg")) {  // written where libsndfile encodes Vorbis
    EXPECT_EQ(frames_of(stem + ".ogg"), total);
  }
}
