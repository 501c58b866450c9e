#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "tests/support/test_support.h"

TEST(Log, WritesWholeLinesToTheOpenedFileAndStartsEmpty) {
  TempDir dir;
  std::string path = dir.file("output.txt");
  write_text(path, "left from the last run\n");
  ASSERT_TRUE(log_open(path.c_str()));
  log_line("output sr = %f input sr = %f", 48000.0, 44100.0);
  log_line("already ended\n");
  log_close();
  EXPECT_EQ(read_text(path), "output sr = 48000.000000 input sr = 44100.000000\nalready ended\n");
}

TEST(Log, RefusesAFileThatCannotBeCreated) {
  EXPECT_FALSE(log_open("/nonexistent-folder/output.txt"));
}

TEST(Stop, LogsTheExactMessageAndCarriesIt) {
  log_capture_begin();
  try {
    stop_program("out of room in %s", "event list");
    FAIL() << "stop_program returned";
  } catch (const Stop& stop) {
    EXPECT_STREQ(stop.what(), "out of room in event list");
  }
  EXPECT_STREQ(log_capture_text(), "out of room in event list\n");
  log_capture_end();
}
