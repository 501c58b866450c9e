/*
 * Tests the ring that carries real-time log lines to a drainer: rt_log_line fills fixed slots,
 * rt_log_drain writes the queued lines into the log and returns how many it wrote, and lines that
 * found no slot are reported afterwards as one "N log lines lost" line. Each test calls
 * rt_log_reset first so an earlier test's lines or loss count do not carry over.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/log_ring.h"

TEST(LogRing, KeepsLinesInOrderAndCountsWhatDidNotFit) {
  rt_log_reset();
  log_capture_begin();
  // 44 lines past capacity: the first RT_LOG_LINES fit, so the drain yields hop 0 through hop 255,
  // then reports the other 44 as lost.
  for (int i = 0; i < RT_LOG_LINES + 44; ++i) rt_log_line("hop %d", i);
  EXPECT_EQ(rt_log_drain(), RT_LOG_LINES);
  const std::string text = log_capture_text();
  EXPECT_EQ(text.rfind("hop 0\nhop 1\n", 0), 0u);
  EXPECT_NE(text.find("hop 255\n44 log lines lost\n"), std::string::npos);
  log_capture_end();

  // The freed slots take new lines, and a long line is cut, not overrun.
  rt_log_line("%s", std::string(3 * RT_LOG_TEXT, 'x').c_str());
  log_capture_begin();
  EXPECT_EQ(rt_log_drain(), 1);
  EXPECT_EQ(std::string(log_capture_text()), std::string(RT_LOG_TEXT - 1, 'x') + "\n");
  log_capture_end();
}

TEST(LogRing, PassesLinesFromOneThreadToAnother) {
  rt_log_reset();
  log_capture_begin();
  constexpr int LINES = 20000;
  std::atomic<bool> done{false};
  std::thread producer([&done] {
    for (int i = 0; i < LINES; ++i) rt_log_line("%d", i);
    done = true;
  });
  int drained = 0;
  while (!done) drained += rt_log_drain();
  producer.join();
  drained += rt_log_drain();
  const std::string text = log_capture_text();
  log_capture_end();
  // Every line arrives whole and in order, or is counted as lost.
  int expected = 0, lost = 0;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.find("log lines lost") != std::string::npos) {
      // std::stoi reads the leading count of an "N log lines lost" line.
      lost += std::stoi(line);
      continue;
    }
    const int value = std::stoi(line);
    // Greater-or-equal allows the gaps that lost lines leave, but no repeat and no reordering.
    ASSERT_GE(value, expected);
    expected = value + 1;
  }
  EXPECT_EQ(drained + lost, LINES);
}
