/*
 * Carries log lines from one real-time producer to a thread that may block, with no locks or
 * allocation. rt_log_vline formats into a slot claimed from a fixed single-producer
 * single-consumer ring and publishes it; when the ring is full it only counts the line as lost.
 * rt_log_drain writes each waiting line through log_line_direct, then reports the lost count and
 * resets it to zero.
 */
#include "engine/core/log_ring.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/spsc_ring.h"

namespace {

struct RT_LOG_LINE {
  char text[RT_LOG_TEXT];
};

struct RT_LOG {
  SpscRing<RT_LOG_LINE, RT_LOG_LINES> lines;  // the real-time thread produces, the drain consumes
  std::atomic<uint32_t> lost{0};
};

RT_LOG rt_log;

}  // namespace

void rt_log_vline(const char* fmt, va_list args) {
  RT_LOG_LINE* line = rt_log.lines.claim();
  if (!line) {
    rt_log.lost.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // vsnprintf cuts the text at RT_LOG_TEXT - 1 bytes and always terminates it, so a long line
  // still fits its slot.
  std::vsnprintf(line->text, RT_LOG_TEXT, fmt, args);
  rt_log.lines.publish();
}

void rt_log_line(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  rt_log_vline(fmt, args);
  va_end(args);
}

int rt_log_drain() {
  int lines = 0;
  // What is there now; lines logged meanwhile wait for the next drain.
  for (uint32_t left = rt_log.lines.size(); left > 0; --left, ++lines) {
    log_line_direct(rt_log.lines.front()->text);
    rt_log.lines.pop();
  }
  if (const uint32_t lost = rt_log.lost.exchange(0, std::memory_order_relaxed)) {
    char line[64];
    std::snprintf(line, sizeof line, "%u log lines lost", lost);
    log_line_direct(line);
  }
  return lines;
}

void rt_log_reset() {
  rt_log.lines.pop_all();
  rt_log.lost.store(0, std::memory_order_relaxed);
}
