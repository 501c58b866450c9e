// Malformed and missing piece files: each fails the load with its message
// (or stops the program where that is the rule), and never reaches past a
// table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/score/note_lookup.h"
#include "engine/score/piece.h"
#include "engine/score/score_model.h"
#include "tests/score/piece_helpers.h"

namespace {

// FAILS means read_piece returns 0 without a stop and leaves the message in score.failure; STOPS
// means the load is cut short by a stop whose text carries the message.
enum Outcome { FAILS, STOPS };

// One file of a fresh sonatina copy, replaced or removed, and what the load must then report.
struct BadFile {
  const char* name;
  const char* extension;
  std::string content;  // "-" removes the file
  Outcome outcome;
  std::string message;  // the stated text, in score.failure or the stop's text
  std::string place;    // the file (piece path + this) and line named before it
};

std::string repeated(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

// Bars numbered 1 to `count` in order, so the bar-order check passes and only their number can
// fail the load.
std::string numbered_bars(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += std::to_string(i) + " 1/4\n";
  return text;
}

TEST(PieceErrors, EachMalformedFileFailsWithItsMessage) {
  // Contents with NUL bytes are built with an explicit length (19 for "solo not text"), because a
  // plain string literal would end at the first zero. The binary-status case expects the raw bytes
  // to come back escaped in the message.
  const std::vector<BadFile> cases = {
      {"info bad pickup", ".info", "pickup = x\n", FAILS, "sonatina.info line 1", ".info line 1"},
      {"too many repeats", ".rpt", repeated("1 200\n", 101), FAILS, "more than 100 repeats", ".rpt line 101"},
      {"bar missing", ".bar", "-", FAILS, "couldn't find file", ".bar"},
      {"bar out of order", ".bar", "1 4/4\n2 4/4\n4 4/4\n", STOPS,
       "strange trouble in get_bar_data (bar 4 != 3)", ".bar line 3"},
      {"bar zero denominator", ".bar", "1 4/4\n2 4/0\n", FAILS, "sonatina.bar line 2", ".bar line 2"},
      {"bar too many", ".bar", numbered_bars(1999), FAILS, "too many bars in", ".bar"},
      {"bar none", ".bar", "pickup = 1/4\n", FAILS, "has no measures", ".bar"},
      {"tempo missing", ".tch", "-", FAILS, "get tempo changes type = 0", ".tch"},
      {"tempo without tab", ".tch", "0/1 1/4 = 120\n", FAILS, "get tempo changes type = 0", ".tch line 1"},
      {"tempo text disagrees", ".tch", "1+0/1\t0/1\t1/4 = 120\n", FAILS,
       "1+0/1 != 1/4-pickup in read_tempo_changes", ".tch line 1"},
      {"tempo negative position", ".tch", "-1/4\t1/4 = 120\n0/1\t1/4 = 120\n", FAILS,
       "bad position setting", ".tch"},
      {"tempo zero bpm", ".tch", "0/1\t1/4 = 0\n", FAILS, "sonatina.tch line 1", ".tch line 1"},
      {"tempo bad flag", ".tch", "1/4-pickup\t0/1\t1/4 = 120\tx\n", FAILS, "sonatina.tch line 1", ".tch line 1"},
      {"solo missing", ".solo", "-", FAILS, "couldn't read", ".solo"},
      {"solo emptied", ".solo", "", FAILS, "holds no solo notes", ".solo"},
      {"solo not text", ".solo", std::string("n 0/1 90 60 80\n\0\0\0\n", 19), FAILS, "not text", ".solo line 2"},
      {"solo bad status", ".solo", "n 0/1 zz 60 80\n", FAILS, "sonatina.solo line 1", ".solo line 1"},
      {"solo pitch too high", ".solo", "n 0/1 90 300 80\n", FAILS, "sonatina.solo line 1", ".solo line 1"},
      {"solo zero denominator", ".solo", "n 1/0 90 60 80\n", FAILS, "sonatina.solo line 1", ".solo line 1"},
      {"solo binary status", ".solo", "n 0/1 \x1b[2J\xff\r 60 80\n", FAILS,
       "\"n 0/1 \\x1B[2J\\xFF\\x0D 60 80\"", ".solo line 1"},
      {"solo line too long", ".solo", std::string(3000, 'x') + "\n", FAILS, "line too long", ".solo line 1"},
      {"accompaniment missing", ".acc", "-", FAILS, "couldn't read", ".acc"},
      {"accompaniment emptied", ".acc", "", FAILS, "holds no accompaniment notes", ".acc"},
      {"accompaniment after the end", ".acc", "a 7/1 90 40 70\n", FAILS,
       "maybe not enough measures meas = 7 i = 0", ".acc"},
      {"cue without solo note", ".hnd", "cue\t3+1/4\n", FAILS, "couldn't find cue pos 3+1/4", ".hnd line 1"},
      {"unknown action", ".hnd", "bogus\t1+0/1\n", FAILS, "no matching action for bogus", ".hnd line 1"},
      {"no such measure", ".hnd", "cue\t99+0/1\n", FAILS, "sonatina.hnd line 1", ".hnd line 1"},
      {"set_tempo without bpm", ".hnd", "set_tempo\t1+0/1\t1/4 =\n", FAILS, "sonatina.hnd line 1", ".hnd line 1"},
      {"solo_gate before any accompaniment", ".hnd", "solo_gate\t1/4-pickup\n", FAILS, "cheosd", ".hnd line 1"},
      {"accomp_gate without note", ".hnd", "accomp_gate\t1+1/8\n", FAILS, "no matching midi time", ".hnd line 1"},
      {"xchg_to_accomp without note", ".hnd", "xchg_to_accomp\t1+1/8\n", FAILS,
       "failed in set_accomp_xchg", ".hnd line 1"},
      {"xchg_to_solo without note", ".hnd", "xchg_to_solo\t1+1/8\n", FAILS, "failed with 1+1/8", ".hnd line 1"},
      {"xchg_to_solo bad pickup", ".hnd", "xchg_to_solo\t1/0-pickup\n", FAILS,
       "set_solo_xchg() failed", ".hnd line 1"},
      {"accomp_cue without note", ".hnd", "accomp_cue\t1+1/8\n", FAILS,
       "couldn't find match for 1+1/8 in set_accomp_cue", ".hnd line 1"},
      {"exchange to soloist without note", ".xchg", "to_solo 1+1/8\n", STOPS,
       "couldn't find solo xchg point", ".xchg line 1"},
      {"exchange to orchestra without note", ".xchg", "to_accomp 1+1/8\n", STOPS,
       "couldn't find midi xchg point", ".xchg line 1"},
      {"exchange unknown", ".xchg", "sideways 1+0/1\n", STOPS,
       "unknown action sideways in get_lark_xchg", ".xchg line 1"},
      {"velocity zero", ".vel", "1+0/1_g2 0\n", FAILS, "sonatina.vel line 1", ".vel line 1"},
  };
  // Each case gets its own TempDir and copy, so a file changed by one case never reaches the next.
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string stem = copy_piece("sonatina", dir);
    if (c.content == "-")
      std::filesystem::remove(stem + c.extension);
    else
      write_text(stem + c.extension, c.content);
    // Starts at -1, so that after a stop the value shows read_piece never returned, rather than
    // looking like a result of 0 or 1.
    int loaded = -1;
    std::string stopped = stop_message([&] { loaded = read_piece(stem.c_str()); });
    std::string message = stopped;
    // A stopped load has no return value to check; only the stop's text must be non-empty.
    if (c.outcome == STOPS) {
      EXPECT_NE(stopped, "");
    } else {
      EXPECT_EQ(stopped, "");
      EXPECT_EQ(loaded, 0);
      // A failed load leaves the stop text empty, so score.failure becomes the text that is
      // searched.
      message = score.failure;
    }
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    // The file (and line) comes first, unless the stated text names it.
    size_t place = message.find(stem + c.place);
    EXPECT_NE(place, std::string::npos) << message;
    EXPECT_TRUE(place == 0 || message.find(c.message) == 0) << message;
  }
}

// The three cues are applied in order. The cue at 1+1/4 (1/2 whole note, after the 1/4 pickup) is
// set. The cue at 3+1/4 fails the load. The cue at 1+1/2 (3/4) is never reached, so its note keeps
// cue 0.
TEST(PieceErrors, AFailingHandMarkKeepsTheMarksBeforeIt) {
  TempDir dir;
  std::string stem = copy_piece("sonatina", dir);
  write_text(stem + ".hnd", "cue\t1+1/4\ncue\t3+1/4\ncue\t1+1/2\n");
  EXPECT_EQ(read_piece(stem.c_str()), 0);
  EXPECT_EQ(score.solo[solo_at(rat_make(1, 2))].cue, 1);
  EXPECT_EQ(score.solo[solo_at(rat_make(3, 4))].cue, 0);
}

// Unlike the other hand marks, a rhythmic rest with no solo note under it leaves the load at 1 and
// appears only in the log.
TEST(PieceErrors, ARhythmicRestWithoutSoloNoteIsOnlyLogged) {
  TempDir dir;
  std::string stem = copy_piece("sonatina", dir);
  write_text(stem + ".hnd", "rhythmic_rest\t3+1/4\t1/4 = 60\n");
  log_capture_begin();
  EXPECT_EQ(read_piece(stem.c_str()), 1) << score.failure;
  // The captured text is read before log_capture_end is called.
  EXPECT_NE(std::string(log_capture_text()).find("can't add rhythmic rest at 3+1/4"),
            std::string::npos);
  log_capture_end();
}

// Without ".info" the pickup is 0, although the sonatina's 1/4 pickup comes from that file when it
// is present.
TEST(PieceErrors, OptionalFilesMayBeMissing) {
  TempDir dir;
  std::string stem = copy_piece("sonatina", dir);
  for (const char* extension : {".info", ".rpt", ".xchg", ".hnd", ".vel"})
    std::filesystem::remove(stem + extension);
  EXPECT_EQ(read_piece(stem.c_str()), 1) << score.failure;
  EXPECT_EQ(score.pickup.num, 0);
}

// An empty path, a folder path ending in a slash, and a 600-character name each fail by returning
// 0, not by stopping.
TEST(PieceErrors, PiecePathMustNameAPiece) {
  EXPECT_EQ(read_piece(""), 0);
  EXPECT_EQ(read_piece("/tmp/"), 0);
  EXPECT_EQ(read_piece(std::string(600, 'a').c_str()), 0);
}

// Every generated note adds one onset and the final note-off adds one more. 4999 notes give 5000
// onsets, which fills MAX_SOLO_NOTES exactly; 5000 notes give one onset more and stop.
TEST(PieceCapacities, FiveThousandSoloOnsetsLoadAndOneMoreStops) {
  TempDir dir;
  // n solo notes of an eighth each make n + 1 onsets (the last note-off).
  std::string stem = generate_piece(dir, "long", 4999, 100);
  ASSERT_EQ(read_piece(stem.c_str()), 1) << score.failure;
  EXPECT_EQ(score.num_solo, MAX_SOLO_NOTES);

  // The same TempDir holds both pieces under different tags, so the first piece is left untouched.
  stem = generate_piece(dir, "longer", 5000, 100);
  EXPECT_EQ(stop_message([&] { read_piece(stem.c_str()); }),
            stem + ".solo: out of room in set_solo_events()");
}

// With step_den 16, 14999 notes make 15000 onsets. The last of them, the final note-off at
// 14999/16, is the one named in the failure. The 10 solo notes keep the solo side far below its
// limit.
TEST(PieceCapacities, FifteenThousandAccompanimentOnsetsFail) {
  TempDir dir;
  std::string stem = generate_piece(dir, "busy", 10, 14999, 16);
  EXPECT_EQ(read_piece(stem.c_str()), 0);
  EXPECT_EQ(score.failure, stem + ".acc: out of room for MIDI notes (15000) at 14999/16");
}

}  // namespace
