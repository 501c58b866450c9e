/*
 * Tests the log and the stop path: log_open empties the file and log_line ends each line once,
 * stop_program logs its formatted message and carries it to stop_message with the innermost
 * StopPlace's file and line in front, printable and escape_unprintable turn control bytes and
 * broken UTF-8 into \xNN escapes, and the log files move their older part into FILE.1 once they
 * reach their limit.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/core/log_files.h"
#include "engine/core/printable.h"
#include "engine/core/stop.h"
#include "tests/support/test_support.h"

TEST(Log, WritesWholeLinesToTheOpenedFileAndStartsEmpty) {
  TempDir dir;
  std::string path = dir.file("output.txt");
  write_text(path, "left from the last run\n");
  ASSERT_TRUE(log_open(path.c_str()));
  log_line("output sr = %f input sr = %f", 48000.0, 44100.0);
  // A message that already ends in a newline gets no second one.
  log_line("already ended\n");
  log_close();
  EXPECT_EQ(read_text(path), "output sr = 48000.000000 input sr = 44100.000000\nalready ended\n");
}

TEST(Log, RefusesAFileThatCannotBeCreated) {
  EXPECT_FALSE(log_open("/nonexistent-folder/output.txt"));
}

TEST(Stop, LogsTheExactMessageAndCarriesIt) {
  log_capture_begin();
  // stop_message runs the lambda and returns the message stop_program carried out of it.
  EXPECT_EQ(stop_message([] { stop_program("out of room in %s", "event list"); }), "out of room in event list");
  EXPECT_STREQ(log_capture_text(), "out of room in event list\n");
  log_capture_end();
}

TEST(Printable, ControlBytesAndBrokenUtf8AreEscapedAndTextIsKept) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain text = 1/4\tand a tab", "plain text = 1/4\tand a tab"},
      {"a stated text\nof two lines\n", "a stated text\nof two lines\n"},
      {"\x1b[2J\x7f\r", "\\x1B[2J\\x7F\\x0D"},
      {"Zo\xc3\xab \xe2\x99\xa9", "Zo\xc3\xab \xe2\x99\xa9"},  // UTF-8 stays
      {"\xff\xc3(\xc0\xaf\xed\xa0\x80", "\\xFF\\xC3(\\xC0\\xAF\\xED\\xA0\\x80"},  // not UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(printable(c.in), c.out);
  // Cut to the room given, never inside an escape or a character.
  char small[8];
  // With 8 bytes of room, "ab\x01" takes 6 and the terminator 1; the two-byte character would not
  // fit whole, so it is left out.
  escape_unprintable("ab\x01\xc3\xab", small, sizeof small);
  EXPECT_STREQ(small, "ab\\x01");
  // "abcdef" and the terminator fill 7 bytes, so the last character is dropped whole rather than
  // split.
  escape_unprintable("abcdef\xc3\xab", small, sizeof small);
  EXPECT_STREQ(small, "abcdef");
}

TEST(Stop, NamesTheFileBeingReadAndItsLine) {
  std::string outer_message, inner_message, named;
  {
    StopPlace outer("/x/p.bar");
    outer_message = stop_message([] { stop_program("has no measures"); });
    {
      StopPlace inner("/x/p.tch");
      inner.set_line(3);
      inner_message = stop_message([] { stop_program("bpm \x1b"); });
    }
    // With outer as the innermost place again, the expected text has no prefix, as the message
    // already names that file.
    named = stop_message([] { stop_program("couldn't find file %s", "/x/p.bar"); });
  }
  EXPECT_EQ(outer_message, "/x/p.bar: has no measures");
  EXPECT_EQ(inner_message, "/x/p.tch line 3: bpm \\x1B");
  EXPECT_EQ(named, "couldn't find file /x/p.bar");
  // Outside every StopPlace a message carries no prefix.
  EXPECT_EQ(stop_message([] { stop_program("no place"); }), "no place");
}

// An hour's practice must not fill the disk: the log and the performance
// diagnostics each keep their newest lines within about twice their limit,
// the part before in FILE.1.
TEST(Log, ALongSessionsLogsStayWithinTheirLimitAndKeepTheNewestLines) {
  TempDir dir;
  const std::string path = dir.file("output.txt");
  write_text(path + ".1", "the last run's older part\n");
  // A 1000-byte limit makes 500 lines of about 38 bytes roll over many times; the default is put
  // back afterwards so later tests log with it.
  log_set_max_bytes(1000);
  ASSERT_TRUE(log_open(path.c_str()));
  // Opening the log drops the FILE.1 a previous run left.
  EXPECT_FALSE(std::filesystem::exists(path + ".1"));
  for (int i = 0; i < 500; ++i) log_line("line %04d of a long rehearsal session", i);
  log_close();
  log_set_max_bytes(LOG_MAX_BYTES);
  const std::string current = read_text(path), older = read_text(path + ".1");
  EXPECT_LT(current.size(), 1000u);
  EXPECT_GE(older.size(), 1000u);
  EXPECT_LT(older.size(), 1100u);
  EXPECT_NE(current.find("line 0499"), std::string::npos);
  // No line lost at the seam: the older part ends where the current begins.
  const int first_current = std::stoi(current.substr(5, 4));
  EXPECT_NE(older.find("line " + std::to_string(10000 + first_current - 1).substr(1)), std::string::npos);

  const std::string diagnostics = dir.file("log.txt");
  for (int take = 0; take < 100; ++take) {
    // Each take opens and closes the diagnostics once, with a 1000-byte limit, so the rollover
    // into log.txt.1 must happen at open.
    FILE* f = open_log_to_append(diagnostics, 1000);
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "take demo.%03d: 21 lines of histograms would be here\n", take);
    std::fclose(f);
  }
  EXPECT_LT(std::filesystem::file_size(diagnostics), 1100u);
  EXPECT_LT(std::filesystem::file_size(diagnostics + ".1"), 1100u);
  EXPECT_NE(read_text(diagnostics).find("demo.099"), std::string::npos);
}
