/*
 * Tests the reading and writing of a take's parse files and the piece's orchestra parse. The take
 * files are ".times" (a range header, one line per solo note with its frame and hand-placed flag,
 * then the speakers setting), ".atm" (attack seconds) and ".acc" (accompaniment times). Each test
 * sets notes through writable_score, writes the files with write_parse or by hand with write_text,
 * and clears the notes. It then reads them back with the lenient read_parse, the strict readers or
 * the position reader, and checks score and take.range. Log text is captured around reads to check
 * their messages. The fixture's four-measure 4/4 score has a solo note on every quarter, so solo
 * note k sits at whole-note time k/4.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "engine/audio/audio_state.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/stop.h"
#include "engine/takes/accomp_files.h"
#include "engine/takes/parse_files.h"
#include "engine/takes/take_files.h"
#include "engine/score/writable_score.h"
#include "tests/takes/takes_fixture.h"

namespace {

// Notes 1 to 6 (1+1/4 to 2+1/2) placed at frames 10.4, 20.4, ...; note 3
// placed by hand.
void perform_range() {
  // With no pickup, 1+1/4 is whole-note time 1/4 and 2+1/2 is 3/2, so the range covers solo notes
  // 1 to 6.
  set_performance_range(pos_from_string("1+1/4"), pos_from_string("2+1/2"));
  for (int k = 1; k <= 6; ++k) {
    // The onset sits 0.4 past the whole frame so that seconds taken from the onset differ from the
    // frame column: note 1 gives 10.4 × 0.032 = 0.3328 s.
    writable_score.solo[k].onset_frame = 10 * k + 0.4f;
    writable_score.solo[k].frame = 10 * k;
    writable_score.solo[k].onset_secs = writable_score.solo[k].onset_frame * 0.032f;
    // Only note 3 is marked fixed; it shows up as the 1 in the third column of its .times line.
    writable_score.solo[k].fixed = k == 3;
  }
}

// Clears every solo note, not just the range, and also clears the take's range, so whatever a
// later read puts back can only come from the file.
void forget_onsets() {
  for (int k = 0; k < writable_score.num_solo; ++k) {
    SOLO_NOTE& s = writable_score.solo[k];
    s.onset_frame = s.onset_secs = 0;
    s.frame = s.fixed = 0;
  }
  take.range = PERFORMANCE_RANGE{};
}

// Runs a reader with log capture on and returns "result|log"; callers check character 0 for the
// result, which holds while readers return 0 or 1.
std::string captured(int (*read)()) {
  log_capture_begin();
  int ok = read();
  std::string log = log_capture_text();
  log_capture_end();
  return std::to_string(ok) + "|" + log;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The header lines that write_parse produces for perform_range's range; tests append note lines to
// it to build .times files by hand.
const char* HEADER = "start_pos = 1+1/4\nend_pos = 2+1/2\nfirstnote = 1\nlastnote = 6\n";

}  // namespace

TEST_F(TakesTest, ParseRoundTripsThroughTimesAndAtm) {
  perform_range();
  settings.accomp_on_speakers = 0;  // headphones
  ASSERT_TRUE(select_take("sonata.004"));
  write_parse();
  // The second column is the whole frame (10·k) to three decimals and the third is the fixed flag;
  // the header's firstnote and lastnote are 1 and 6.
  EXPECT_EQ(read_text(take_file("times")),
            std::string(HEADER) +
                "solo_1+1/4\t10.000\t0\nsolo_1+1/2\t20.000\t0\nsolo_1+3/4\t30.000\t1\n"
                "solo_2+0/1\t40.000\t0\nsolo_2+1/4\t50.000\t0\nsolo_2+1/2\t60.000\t0\n"
                "accomp_on_speakers = 0\n");
  // The .atm seconds are onset seconds rounded to the millisecond, fixed note included: note 3
  // gives 30.4 × 0.032 = 0.9728, written as 0.973.
  EXPECT_EQ(read_text(take_file("atm")),
            "solo_1+1/4\t 0.333\nsolo_1+1/2\t 0.653\nsolo_1+3/4\t 0.973\n"
            "solo_2+0/1\t 1.293\nsolo_2+1/4\t 1.613\nsolo_2+1/2\t 1.933\n");

  forget_onsets();
  writable_score.solo[0].frame = 99;  // outside the file's range: cleared all the same
  // A successful lenient read returns 1 and rebuilds take.range from the header.
  EXPECT_EQ(captured(read_parse)[0], '1');
  EXPECT_EQ(take.range.firstnote, 1);
  EXPECT_EQ(take.range.lastnote, 6);
  // end_pos 2+1/2 reads back as 3/2 because measure 2 starts at 1; start 1+1/4 becomes start_time
  // 0.25.
  EXPECT_EQ(rat_cmp(take.range.end, RAT{3, 2}), 0);
  EXPECT_FLOAT_EQ(take.range.start_time, 0.25f);
  EXPECT_EQ(score.solo[0].frame, 0);
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(score.solo[k].frame, 10 * k);
    // The attack comes back from ".atm" to the millisecond; the note placed
    // by hand is at its frame.
    const double secs = k == 3 ? 10 * k * 0.032 : std::round((10 * k + 0.4) * 32) / 1000;
    EXPECT_NEAR(score.solo[k].onset_secs, secs, 1e-6) << k;
    // onset_frame comes back as seconds / 0.032, so the rounding carries over: 0.333 / 0.032 =
    // 10.40625 rather than 10.4.
    EXPECT_NEAR(score.solo[k].onset_frame, secs / 0.032, 1e-4) << k;
    EXPECT_EQ(score.solo[k].fixed, k == 3);
  }
  // No ".ork" yet: the take had no accompaniment to speak of.
  EXPECT_EQ(accomp_on_speakers_of_take(), 0);
  // An empty .ork still leaves the answer at 0.
  write_text(take_file("ork"), "");
  EXPECT_EQ(accomp_on_speakers_of_take(), 0);
  settings.accomp_on_speakers = 1;
  // Rewriting the parse with speakers on records accomp_on_speakers = 1 while an .ork is present,
  // so the answer becomes 1.
  write_parse();
  EXPECT_EQ(accomp_on_speakers_of_take(), 1);
  // With the speakers line gone and an .ork present, the answer is still 1.
  write_text(take_file("times"), HEADER);
  EXPECT_EQ(accomp_on_speakers_of_take(), 1) << "not recorded: speakers";
}

// The older two-column format has no fixed flag, and the read logs that it took type 1.
TEST_F(TakesTest, OlderTwoColumnParsesReadWithoutTheFlag) {
  ASSERT_TRUE(select_take("sonata.000"));
  make_folders(take_folder());
  write_text(take_file("times"), std::string(HEADER) +
                                     "solo_1+1/4\t 12.000\nsolo_1+1/2\t 21.600\n"
                                     "solo_1+3/4\t 33.000\naccomp_on_speakers = 1\n");
  // Set before the read to show that a two-column line resets the flag to 0.
  writable_score.solo[2].fixed = 1;
  std::string result = captured(read_parse);
  EXPECT_EQ(result[0], '1');
  EXPECT_TRUE(contains(result, "type of " + take_file("times") + " = 1"));
  // Frame 21.6 is rounded to 22, while onset_frame keeps the fraction.
  EXPECT_EQ(score.solo[2].frame, 22);
  EXPECT_FLOAT_EQ(score.solo[2].onset_frame, 21.6f);
  EXPECT_EQ(score.solo[2].fixed, 0);
  EXPECT_EQ(score.solo[3].frame, 33);
  // The file stops at note 3, short of lastnote 6; the lenient read still succeeds and leaves note
  // 4 at 0.
  EXPECT_EQ(score.solo[4].frame, 0);
}

TEST_F(TakesTest, AnAbortedTakeKeepsItsAudioAndOnlyItsRange) {
  perform_range();
  audio_reset();
  audio.recording.frames = 2;
  // With no takes yet, the name is sonata.000; the two frames go to .raw as 1024 bytes, and no
  // .ork is written for a take that is not live.
  ASSERT_EQ(save_aborted_take(false), 1);
  EXPECT_STREQ(take.name, "sonata.000");
  EXPECT_EQ(read_text(take_file("raw")).size(), 1024u);
  EXPECT_FALSE(std::ifstream(take_file("ork")).good()) << "not a live take";
  // An aborted take's .times holds only the two range lines, with no firstnote, lastnote or note
  // lines.
  EXPECT_EQ(read_text(take_file("times")), "start_pos = 1+1/4\nend_pos = 2+1/2\n");

  forget_onsets();
  // With no firstnote or lastnote lines, read_parse works out notes 1 to 6 from the positions, and
  // every frame stays 0.
  EXPECT_EQ(captured(read_parse)[0], '1');
  EXPECT_EQ(take.range.firstnote, 1);
  EXPECT_EQ(take.range.lastnote, 6);
  for (int k = 0; k < score.num_solo; ++k) EXPECT_EQ(score.solo[k].frame, 0);

  // With true, the next free name is sonata.001, and an .ork of the same 1024 bytes is written
  // too.
  ASSERT_EQ(save_aborted_take(true), 1);
  EXPECT_STREQ(take.name, "sonata.001");
  EXPECT_EQ(read_text(take_file("ork")).size(), 1024u);
}

TEST_F(TakesTest, ANoteNoLongerInTheScoreIsSkippedLenientlyAndRefusedStrictly) {
  ASSERT_TRUE(select_take("sonata.002"));
  make_folders(take_folder());
  // 1+5/8 falls between quarters, so no score note has that name.
  write_text(take_file("times"), std::string(HEADER) +
                                     "solo_1+1/4\t10.000\t0\nsolo_1+1/2\t20.000\t0\n"
                                     "solo_1+5/8\t30.000\t1\nsolo_2+0/1\t40.000\t0\n"
                                     "solo_2+1/4\t50.000\t0\nsolo_2+1/2\t60.000\t0\n"
                                     "accomp_on_speakers = 1\n");
  // The lenient reader skips the unknown line: note 3 keeps frame 0, and the notes on either side
  // still get theirs.
  EXPECT_EQ(captured(read_parse)[0], '1');
  EXPECT_EQ(score.solo[2].frame, 20);
  EXPECT_EQ(score.solo[3].frame, 0);
  EXPECT_EQ(score.solo[4].frame, 40);
  EXPECT_EQ(score.solo[6].frame, 60);

  int first = -1, last = -1;
  log_capture_begin();
  // The strict reader matches each line against the next score note in order and fails, logging
  // both names; the values reader fails too, with a different number in its message.
  EXPECT_EQ(read_parse_strict("sonata.002", &first, &last), 0);
  std::string log = log_capture_text();
  PARSE_VALUES values;
  EXPECT_EQ(read_parse_values("sonata.002", &values), 0);
  std::string log_values = log_capture_text();
  log_capture_end();
  EXPECT_TRUE(contains(log, "solo_1+5/8 != solo_1+3/4"));
  EXPECT_TRUE(contains(log, "score inconsistent with parse file (2) " + take_file("times") +
                                " --- parse again"));
  EXPECT_TRUE(contains(log_values, "score inconsistent with parse file (1) " +
                                       take_file("times") + " --- parse again"));
}

TEST_F(TakesTest, StrictReadersTakeEveryNoteInOrder) {
  perform_range();
  ASSERT_TRUE(select_take("sonata.003"));
  write_parse();
  forget_onsets();
  int first = -1, last = -1;
  // After write_parse and clearing, the strict reader reports the header's first and last notes
  // and places every note.
  ASSERT_EQ(read_parse_strict("sonata.003", &first, &last), 1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 6);
  EXPECT_EQ(score.solo[5].frame, 50);
  // 1.6 is frame 50 × 0.032 from the .times column, not the 50.4 × 0.032 = 1.6128 that the .atm
  // holds as 1.613.
  EXPECT_FLOAT_EQ(score.solo[5].onset_secs, 1.6f);

  PARSE_VALUES values;
  ASSERT_EQ(read_parse_values("sonata.003", &values), 1);
  EXPECT_EQ(values.firstnote, 1);
  // The values reader returns the frames of notes firstnote to lastnote in order, as floats.
  EXPECT_EQ(values.frames, (std::vector<float>{10, 20, 30, 40, 50, 60}));

  // A file that stops before its lastnote is inconsistent, not a crash.
  write_text(take_file("times"), std::string(HEADER) + "solo_1+1/4\t10.000\t0\n");
  // Here the header promises notes up to 6 but only one line follows.
  EXPECT_EQ(read_parse_strict("sonata.003", &first, &last), 0);
  // A lastnote of 900, far past both the lines and the score, also returns 0.
  write_text(take_file("times"), "start_pos = 1+1/4\nend_pos = 2+1/2\nfirstnote = 1\nlastnote = 900\n");
  EXPECT_EQ(read_parse_values("sonata.003", &values), 0);
}

TEST_F(TakesTest, MissingFilesAndWrongHeaders) {
  ASSERT_TRUE(select_take("sonata.009"));
  make_folders(take_folder());
  std::string path = take_file("times");
  int first, last;
  PARSE_VALUES values;

  // With no .times, the lenient reader returns 0 and logs "bad file", while the strict reader
  // stops; stop_message returns the stop's text.
  EXPECT_TRUE(contains(captured(read_parse), "0|bad file " + path));
  EXPECT_EQ(stop_message([&] { read_parse_strict("sonata.009", &first, &last); }), "couldn't find " + path);
  log_capture_begin();
  EXPECT_EQ(read_parse_values("sonata.009", &values), 0);
  EXPECT_EQ(read_parse_by_position("sonata.009", &values), 0);
  EXPECT_TRUE(contains(log_capture_text(), "couldn't find " + path));
  log_capture_end();

  write_text(path, "begin_pos = 1+0/1\nend_pos = 2+0/1\n");
  // An unknown first key is named in the message.
  EXPECT_TRUE(contains(captured(read_parse), "unknown format in " + path + " (name = begin_pos)"));
  EXPECT_EQ(stop_message([&] { read_parse_strict("sonata.009", &first, &last); }),
            "unknown format in " + path + " (name = begin_pos)");
  // A correct first key with an unknown second key gives the message without a name, ending at the
  // path.
  write_text(path, "start_pos = 1+0/1\nstop_pos = 2+0/1\n");
  std::string result = captured(read_parse);
  EXPECT_EQ(result[0], '0');
  EXPECT_TRUE(contains(result, "unknown format in " + path + "\n"));
}

TEST_F(TakesTest, ARangeStartingInThePickupReadsBackToTheSamePosition) {
  // With a 1/4 pickup, measure 1 starts at 1/4, so start 0 lies in the pickup and 2+0/1 is 1/4 + 1
  // = 5/4.
  fill_score(3, RAT{1, 4});
  set_performance_range(RAT{0, 1}, pos_from_string("2+0/1"));
  ASSERT_TRUE(select_take("sonata.005"));
  write_parse();
  // The start is written in pickup form; only the first 24 characters are checked.
  EXPECT_EQ(read_text(take_file("times")).substr(0, 24), "start_pos = 1/4-pickup\ne");
  // Clearing the range leaves the read as the only source of start, firstnote and end.
  take.range = PERFORMANCE_RANGE{};
  ASSERT_EQ(captured(read_parse)[0], '1');
  EXPECT_EQ(rat_cmp(take.range.start, RAT{0, 1}), 0);
  // Note 0 is the solo note at time 0, the first one in the pickup.
  EXPECT_EQ(take.range.firstnote, 0);
  EXPECT_EQ(rat_cmp(take.range.end, RAT{5, 4}), 0);
}

TEST_F(TakesTest, NotesNamedByPositionGoToTheNoteAtThatPosition) {
  ASSERT_TRUE(select_take("sonata.006"));
  make_folders(take_folder());
  // A line between two notes (1+3/8) is passed over; 1+1/2 has no line.
  write_text(take_file("times"), std::string(HEADER) +
                                     "solo_1+1/4\t10.5\nsolo_1+3/8\t11\nsolo_1+3/4\t13\n"
                                     "solo_2+0/1\t14\naccomp_on_speakers = 1\nsolo_3+0/1\t99\n");
  PARSE_VALUES values;
  // Note 1 gets 10.5, note 2 (1+1/2) has no line and gets -1, and notes 3 and 4 get 13 and 14.
  // lastnote comes out 4, not the header's 6, and the solo_3+0/1 line after the speakers line adds
  // nothing.
  ASSERT_EQ(read_parse_by_position("sonata.006", &values), 1);
  EXPECT_EQ(values.firstnote, 1);
  EXPECT_EQ(values.lastnote, 4);
  EXPECT_EQ(values.frames, (std::vector<float>{10.5f, -1, 13, 14}));
}

TEST_F(TakesTest, AccompanimentTimesOfTheTakeAndOfTheOrchestra) {
  // The take's ".acc": the range's accompaniment notes (1/2, 1, 3/2).
  perform_range();
  ASSERT_TRUE(select_take("sonata.007"));
  // Accompaniment note k sits at k/2, so the range holds notes 1 to 3; their times 0.5·k + 0.125
  // give 0.625, 1.125 and 1.625, the only lines in .acc.
  for (int k = 0; k < writable_score.num_accomp; ++k) writable_score.accomp[k].played_time = 0.5f * k + 0.125f;
  ASSERT_EQ(write_accomp_times(), 1);
  EXPECT_EQ(read_text(take_file("acc")),
            "atm_1+1/2\t0.625000\natm_2+0/1\t1.125000\natm_2+1/2\t1.625000\n");
  for (int k = 0; k < writable_score.num_accomp; ++k) writable_score.accomp[k].played_time = 0;
  // Reading back restores note 2, while note 0, outside the range, stays 0.
  ASSERT_EQ(read_accomp_times(), 1);
  EXPECT_FLOAT_EQ(score.accomp[2].played_time, 1.125f);
  EXPECT_FLOAT_EQ(score.accomp[0].played_time, 0);

  // The piece's own parse: every accompaniment note in the recording.
  make_folders(data_root() + "scores/sonata");
  // The score's eight accompaniment notes (times 0 to 7/2, indices 0 to 7) get times 2.0 + 0.7·k
  // and alternating flags.
  for (int k = 0; k < writable_score.num_accomp; ++k) {
    writable_score.accomp[k].orchestra_time = 2.0f + 0.7f * k;
    writable_score.accomp[k].orchestra_flag = k % 2;
  }
  ASSERT_EQ(write_orchestra_parse(), 1);
  std::string times = read_text(piece_path() + ".times");
  // The header names no range but covers notes 0 to 7, and note 0's 2.0 s is written as 2.0 /
  // 0.032 = 62.5 frames.
  EXPECT_EQ(times.substr(0, 79),
            "start_pos = unknown\nend_pos = unknown\nfirstnote = 0\nlastnote = 7\n"
            "atm_1+0/1\t62.5");
  // Note 1 (1+1/2) appears in the .atm as 2.0 + 0.7 = 2.7 seconds.
  EXPECT_TRUE(contains(read_text(piece_path() + ".atm"), "atm_1+1/2\t 2.700\n"));
  // Set to -1 so that the checks after the read can only pass on values that came from the files.
  for (int k = 0; k < writable_score.num_accomp; ++k) writable_score.accomp[k].orchestra_time = -1;
  ASSERT_EQ(read_orchestra_parse(piece_path()), 1);
  for (int k = 0; k < score.num_accomp; ++k) {
    EXPECT_NEAR(score.accomp[k].orchestra_time, 2.0f + 0.7f * k, 1e-5);
    EXPECT_EQ(score.accomp[k].orchestra_flag, k % 2);
  }
}
