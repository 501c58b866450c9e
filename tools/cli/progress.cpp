/*
 * Draws one status line on standard error, overwritten in place with carriage returns. draw
 * records the drawn width, so a shorter line and the destructor can blank what is left.
 * run_showing_progress runs the work on a worker thread while this thread redraws the bar. When
 * standard error is not a terminal, nothing is drawn and the work runs directly.
 */
#include "tools/cli/progress.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <cstdio>
#include <thread>

ProgressLine::ProgressLine(std::string what) : what_(std::move(what)), shown_(isatty(fileno(stderr)) == 1) {}

ProgressLine::~ProgressLine() {
  // Blanks exactly the characters last drawn, then returns the cursor to the start of the line.
  if (shown_ && drawn_ > 0) std::fprintf(stderr, "\r%*s\r", static_cast<int>(drawn_), "");
}

void ProgressLine::draw(const std::string& line) {
  if (!shown_) return;
  // Shorter than the line before: blanks cover what is left of it.
  const int pad = drawn_ > line.size() ? static_cast<int>(drawn_ - line.size()) : 0;
  std::fprintf(stderr, "\r%s%*s", line.c_str(), pad, "");
  std::fflush(stderr);
  drawn_ = line.size();
}

void ProgressLine::bar(double fraction, const std::string& detail) {
  constexpr int WIDTH = 30;
  const double f = std::clamp(fraction, 0.0, 1.0);
  // Rounds to the nearest cell: a fraction of 0.52 gives 15.6 + 0.5 = 16.1, so 16 of 30 cells are
  // filled.
  const int filled = static_cast<int>(f * WIDTH + 0.5);
  char percent[8];
  // The clamp keeps the text at most "100%", which fits the eight-byte buffer.
  std::snprintf(percent, sizeof percent, "%3.0f%%", 100 * f);
  draw(what_ + " [" + std::string(filled, '#') + std::string(WIDTH - filled, '.') + "] " + percent +
       (detail.empty() ? "" : "  " + detail));
}

void ProgressLine::text(const std::string& line) { draw(what_ + ": " + line); }

bool run_showing_progress(ProgressLine& line, const std::function<bool()>& work,
                          const std::function<double()>& fraction) {
  if (!line.shown()) return work();
  std::atomic<bool> done{false};
  bool result = false;
  std::exception_ptr stopped;  // a Stop inside the work reaches main as it would without the thread
  std::thread worker([&] {
    try {
      result = work();
    } catch (...) {
      stopped = std::current_exception();
    }
    // The release store, read with acquire below, makes result and stopped visible once done is
    // seen.
    done.store(true, std::memory_order_release);
  });
  while (!done.load(std::memory_order_acquire)) {
    // fraction() runs on this thread while work runs on the worker, so it must tolerate being
    // called concurrently.
    line.bar(fraction());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  worker.join();
  // The exception is rethrown only after join, so the worker thread has ended and its captures are
  // no longer touched.
  if (stopped) std::rethrow_exception(stopped);
  return result;
}
