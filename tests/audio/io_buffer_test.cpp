#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "engine/audio/io_buffer.h"
#include "engine/core/log.h"
#include "tests/audio/audio_test_util.h"
#include "tests/support/test_support.h"

namespace {

constexpr int BLOCK_SAMPLES = 1024;

// Block n holds n in every sample, so order and loss show in the file.
std::vector<int16_t> numbered_block(int n) {
  return std::vector<int16_t>(BLOCK_SAMPLES, static_cast<int16_t>(n));
}

// The number each block of the file holds, or -1 for a block that is not
// one value throughout.
std::vector<int> block_numbers(const std::string& path) {
  std::vector<int16_t> s = read_samples(path);
  std::vector<int> numbers;
  for (size_t b = 0; b + BLOCK_SAMPLES <= s.size(); b += BLOCK_SAMPLES) {
    bool same = std::all_of(s.begin() + b, s.begin() + b + BLOCK_SAMPLES,
                            [&](int16_t v) { return v == s[b]; });
    numbers.push_back(same ? s[b] : -1);
  }
  return numbers;
}

}  // namespace

TEST(IoBuffer, AProducerAndAWriterThreadLoseAndReorderNothing) {
  TempDir dir;
  IO_BUFF io;
  ASSERT_TRUE(io_open(&io, dir.file("take.48k"), BLOCK_SAMPLES * 2));
  constexpr int BLOCKS = 20000;
  std::atomic<bool> producing{true};
  std::thread writer([&] {
    while (producing.load(std::memory_order_acquire)) {
      io_flush(&io);
      std::this_thread::yield();
    }
  });
  std::thread producer([&] {
    for (int n = 1; n <= BLOCKS; ++n) {
      std::vector<int16_t> block = numbered_block(n % 30000);
      // Paced so that the writer keeps up: no overrun is allowed here.
      while (io.ring.full()) std::this_thread::yield();
      io_push(&io, block.data());
    }
  });
  producer.join();
  producing.store(false, std::memory_order_release);
  writer.join();
  ASSERT_TRUE(io_close(&io));
  EXPECT_EQ(io.overruns.load(), 0);
  EXPECT_EQ(io.status.load(), nullptr);
  std::vector<int> numbers = block_numbers(dir.file("take.48k"));
  ASSERT_EQ(numbers.size(), static_cast<size_t>(BLOCKS));
  for (int n = 1; n <= BLOCKS; ++n) ASSERT_EQ(numbers[n - 1], n % 30000) << "block " << n;
}

TEST(IoBuffer, OverrunIsReportedAndKeepsTheFileInStep) {
  TempDir dir;
  IO_BUFF io;
  ASSERT_TRUE(io_open(&io, dir.file("take.48o"), BLOCK_SAMPLES * 2));
  // Nobody writes: after IO_BLOCKS - 1 blocks the ring is full.
  for (int n = 1; n <= 250; ++n) io_push(&io, numbered_block(n).data());
  EXPECT_EQ(io.overruns.load(), 250 - (IO_BLOCKS - 1));
  EXPECT_STREQ(io.status.load(), "computer can't keep up with audio processing");

  log_capture_begin();
  io_flush(&io);
  EXPECT_NE(std::string(log_capture_text()).find("output audio not written in time"),
            std::string::npos);
  log_capture_end();
  // The writer has caught up; later blocks go in after the silent gap.
  for (int n = 251; n <= 260; ++n) io_push(&io, numbered_block(n).data());
  ASSERT_TRUE(io_close(&io));

  std::vector<int> numbers = block_numbers(dir.file("take.48o"));
  ASSERT_EQ(numbers.size(), 260u) << "dropped blocks must be replaced, not skipped";
  for (int n = 1; n <= 260; ++n) {
    bool dropped = n >= IO_BLOCKS && n <= 250;
    EXPECT_EQ(numbers[n - 1], dropped ? 0 : n) << "block " << n;
  }
}

TEST(IoBuffer, CloseWritesWhatIsStillQueued) {
  TempDir dir;
  IO_BUFF io;
  ASSERT_TRUE(io_open(&io, dir.file("a.48k"), BLOCK_SAMPLES * 2));
  for (int n = 1; n <= 5; ++n) io_push(&io, numbered_block(n).data());
  ASSERT_TRUE(io_close(&io));
  EXPECT_EQ(block_numbers(dir.file("a.48k")), (std::vector<int>{1, 2, 3, 4, 5}));

  // Reopened with larger blocks: the ring grows, the indices start over.
  ASSERT_TRUE(io_open(&io, dir.file("b.48k"), BLOCK_SAMPLES * 3));
  std::vector<int16_t> big(BLOCK_SAMPLES * 3 / 2, 7);
  io_push(&io, big.data());
  ASSERT_TRUE(io_close(&io));
  EXPECT_EQ(read_samples(dir.file("b.48k")), big);
}

TEST(IoBuffer, FailuresAreReportedNotFatal) {
  IO_BUFF io;
  log_capture_begin();
  EXPECT_FALSE(io_open(&io, "/nonexistent-folder/x.48k", 2048));
  EXPECT_NE(std::string(log_capture_text()).find("vcode couldn't open /nonexistent-folder/x.48k"),
            std::string::npos);

  // A full disk: the write comes back short.
  ASSERT_TRUE(io_open(&io, "/dev/full", 2048));
  std::vector<int16_t> block(1024, 1);
  EXPECT_FALSE(write_io_buff(&io, block.data()));
  EXPECT_STREQ(io.status.load(), "disk output failure");
  EXPECT_NE(std::string(log_capture_text()).find("output error in write_io_buff"),
            std::string::npos);
  log_capture_end();
  io_close(&io);
}
