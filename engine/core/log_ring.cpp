#include "engine/core/log_ring.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "engine/core/log.h"

namespace {

struct RT_LOG {
  char text[RT_LOG_LINES][RT_LOG_TEXT];
  // Counters only grow; a slot is index % RT_LOG_LINES. The producer
  // publishes a line with a release store of `written`, the drain frees its
  // slot with a release store of `read`; each loads the other's with acquire.
  std::atomic<uint32_t> written{0};
  std::atomic<uint32_t> read{0};
  std::atomic<uint32_t> lost{0};
};

RT_LOG rt_log;

}  // namespace

void rt_log_vline(const char* fmt, va_list args) {
  const uint32_t w = rt_log.written.load(std::memory_order_relaxed);
  if (w - rt_log.read.load(std::memory_order_acquire) >= RT_LOG_LINES) {
    rt_log.lost.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  std::vsnprintf(rt_log.text[w % RT_LOG_LINES], RT_LOG_TEXT, fmt, args);
  rt_log.written.store(w + 1, std::memory_order_release);
}

void rt_log_line(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  rt_log_vline(fmt, args);
  va_end(args);
}

int rt_log_drain() {
  uint32_t r = rt_log.read.load(std::memory_order_relaxed);
  const uint32_t w = rt_log.written.load(std::memory_order_acquire);
  int lines = 0;
  for (; r != w; ++r, ++lines) {
    log_line_direct(rt_log.text[r % RT_LOG_LINES]);
    rt_log.read.store(r + 1, std::memory_order_release);
  }
  if (const uint32_t lost = rt_log.lost.exchange(0, std::memory_order_relaxed)) {
    char line[64];
    std::snprintf(line, sizeof line, "%u log lines lost", lost);
    log_line_direct(line);
  }
  return lines;
}

void rt_log_reset() {
  rt_log.read.store(rt_log.written.load(std::memory_order_acquire), std::memory_order_release);
  rt_log.lost.store(0, std::memory_order_relaxed);
}
