// MusicXML read into the importer's form: an outside exporter's file, plain
// and compressed, gives the same notes; repeats, voltas, ties, grace notes,
// the pickup and a fermata come out as a musician plays them; damaged files
// are named; import-midi takes a MusicXML file and its parts by name.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/core/stop.h"
#include "tests/support/test_support.h"
#include "engine/import/musicxml_file.h"

namespace {

const std::string FIXTURES = std::string(TEMBROOK_FIXTURES) + "/musicxml/";

struct NOTE_IN_QUARTERS {
  int track, pitch;
  double on, off;
};

std::vector<NOTE_IN_QUARTERS> notes_of(const MIDI_FILE& m) {
  std::vector<NOTE_IN_QUARTERS> out;
  for (const MIDI_NOTE& n : m.notes)
    out.push_back({n.track, n.pitch, n.on_tick / double(m.division), n.off_tick / double(m.division)});
  return out;
}

void expect_notes(const MIDI_FILE& m, const std::vector<NOTE_IN_QUARTERS>& want) {
  std::vector<NOTE_IN_QUARTERS> got = notes_of(m);
  ASSERT_EQ(got.size(), want.size()) << m.path;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].track, want[i].track) << i;
    EXPECT_EQ(got[i].pitch, want[i].pitch) << i;
    EXPECT_DOUBLE_EQ(got[i].on, want[i].on) << i;
    EXPECT_DOUBLE_EQ(got[i].off, want[i].off) << i;
  }
}

}  // namespace

TEST(MusicXml, AnExportersFileReadsAlikePlainAndCompressed) {
  for (const char* file : {"twinkle.musicxml", "twinkle.mxl"}) {
    ASSERT_TRUE(looks_like_musicxml(FIXTURES + file)) << file;
    MIDI_FILE m = read_musicxml_file(FIXTURES + file);
    ASSERT_EQ(m.track_names.size(), 3u) << file;
    EXPECT_NE(m.track_names[1].find("Flute"), std::string::npos) << file;
    ASSERT_EQ(m.tempos.size(), 1u) << file;
    EXPECT_NEAR(60e6 / m.tempos[0].usecs_per_quarter, 100, 0.01) << file;
    ASSERT_EQ(m.time_sigs.size(), 1u);
    EXPECT_EQ(m.time_sigs[0].num * 10 + m.time_sigs[0].den, 44);
    // The tune's fourteen notes and the bass's six, the rests kept as time.
    std::vector<NOTE_IN_QUARTERS> notes = notes_of(m);
    ASSERT_EQ(notes.size(), 20u) << file;
    EXPECT_EQ(notes.front().pitch, 60);
    EXPECT_DOUBLE_EQ(notes.back().on, 14);
    EXPECT_DOUBLE_EQ(notes.back().off, 15);
  }
  TempDir dir;
  write_text(dir.file("a.mid"), std::string("MThd\0\0\0\6", 8));
  EXPECT_FALSE(looks_like_musicxml(dir.file("a.mid")));
}

TEST(MusicXml, RepeatsVoltasTiesGraceNotesAndAFermataAsPlayed) {
  MIDI_FILE m = read_musicxml_file(FIXTURES + "repeats-ties-fermata.musicxml");
  EXPECT_EQ(m.track_names[0], "Little Tune");
  // The pickup is its own short bar; then 3/4.
  ASSERT_EQ(m.time_sigs.size(), 2u);
  EXPECT_EQ(m.time_sigs[0].num * 10 + m.time_sigs[0].den, 14);
  EXPECT_DOUBLE_EQ(m.time_sigs[1].tick / double(m.division), 1);
  // Measures 1, 2 (first ending), 1 again, 3 (second ending), 4. The tie
  // across the grace note is one note of three beats; the chord and the
  // voice after the backup start together.
  expect_notes(m, {{1, 67, 0, 1},   {1, 72, 1, 4},   {2, 48, 1, 4},   {2, 52, 1, 4},   {2, 60, 1, 4},
                   {1, 76, 4, 7},   {2, 43, 4, 7},   {1, 72, 7, 10},  {2, 48, 7, 10},  {2, 52, 7, 10},
                   {2, 60, 7, 10},  {1, 78, 10, 13}, {2, 50, 10, 13}, {1, 79, 13, 16}, {2, 48, 13, 16}});
  // The metronome mark, and the fermata's beat held twice as long: half
  // the tempo from its note to the next onset.
  ASSERT_EQ(m.tempos.size(), 3u);
  const double expected[][2] = {{0, 90}, {10, 45}, {13, 90}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(m.tempos[i].tick / double(m.division), expected[i][0]);
    EXPECT_NEAR(60e6 / m.tempos[i].usecs_per_quarter, expected[i][1], 0.01);
  }
}

TEST(MusicXml, DamagedOrForeignFilesAreNamed) {
  TempDir dir;
  std::ifstream in(FIXTURES + "twinkle.mxl", std::ios::binary);
  std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct Case {
    const char* file;
    std::string content, message;
  };
  const Case cases[] = {
      {"cut.mxl", whole.substr(0, whole.size() / 2), "the compressed MusicXML file is damaged"},
      {"cut.musicxml", "<?xml version=\"1.0\"?><score-partwise><part-list>", "not readable as XML"},
      {"timewise.xml", "<?xml version=\"1.0\"?><score-timewise/>", "a timewise MusicXML score"},
      {"other.xml", "<?xml version=\"1.0\"?><html/>", "not a MusicXML score"},
      {"empty.xml",
       "<?xml version=\"1.0\"?><score-partwise><part-list><score-part id=\"P1\"><part-name>A</part-name>"
       "</score-part></part-list><part id=\"P1\"><measure number=\"1\"/></part></score-partwise>",
       "the score has no notes"},
  };
  for (const Case& c : cases) {
    std::string path = dir.file(c.file);
    write_text(path, c.content);
    EXPECT_EQ(stop_message([&] { read_musicxml_file(path); }).rfind(path + ": " + c.message, 0), 0u)
        << c.file << ": " << stop_message([&] { read_musicxml_file(path); });
  }
}

TEST(MusicXml, ImportTakesAMusicXmlFileAndPartsByName) {
  TempDataRoot data;
  const std::string file = FIXTURES + "repeats-ties-fermata.musicxml";
  CliRun list = run_cli("import-midi " + file + " --tag x");
  EXPECT_EQ(list.status, 2);
  EXPECT_NE(list.out.find("part  1  Flute"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("part  2  Piano"), std::string::npos) << list.out;

  CliRun wrong = run_cli("import-midi " + file + " --tag x --solo-track Oboe");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.out.find(file + " has no part named \"Oboe\""), std::string::npos) << wrong.out;

  CliRun run = run_cli("import-midi " + file + " --tag x --solo-track flute --accomp-tracks Piano");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("piece x: \"Little Tune\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("measures: 5, pickup 1/4"), std::string::npos) << run.out;

  // A score without a title of its own is named after its file, not its folder.
  CliRun untitled = run_cli("import-midi " + FIXTURES + "twinkle.mxl --tag t --solo-track 1");
  ASSERT_EQ(untitled.status, 0) << untitled.out;
  EXPECT_NE(untitled.out.find("piece t: \"twinkle\""), std::string::npos) << untitled.out;
}
