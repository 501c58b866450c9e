#include "engine/core/log.h"
#include "engine/core/log_files.h"

#include <fcntl.h>
#include <unistd.h>

#include "engine/core/log_ring.h"
#include "engine/core/printable.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// The log's state, written only through the functions below.
struct LOG_STATE {
  // Several threads log at once; the lock keeps a rotation from closing the
  // file under another's line. Never taken by the audio callback.
  std::mutex file_lock;
  FILE* file = nullptr;
  std::string path;
  long bytes = 0;
  long max_bytes = LOG_MAX_BYTES;
  bool discarding = false;
  bool verbose = false;
  // Tests capture while performance threads log; the lock is taken only
  // while a capture is on, never in a real run.
  std::atomic<bool> capturing{false};
  std::mutex capture_lock;
  std::string captured;
};

LOG_STATE log_state;

// A mark on each thread, not state of the log: the audio callback's thread
// sends its lines through the ring.
thread_local bool realtime_thread = false;

// The file has grown to its limit: it becomes path.1 and a new one starts.
// Called with file_lock held.
void rotate() {
  const std::string older = log_state.path + ".1";
  if (std::rename(log_state.path.c_str(), older.c_str()) != 0) return;
  const int fd = ::open(log_state.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  FILE* f = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (!f) {
    if (fd >= 0) ::close(fd);
    // Keep writing the renamed file rather than lose the lines.
    return;
  }
  std::fclose(log_state.file);
  log_state.file = f;
  log_state.bytes = 0;
}

void write_line(const char* text) {
  // Lines quote files from outside: their control bytes are escaped, so a
  // log line stays one line.
  char line[2048];
  escape_unprintable(text, line, sizeof line - 1);
  size_t len = std::strlen(line);
  if (len == 0 || line[len - 1] != '\n') line[len++] = '\n';
  line[len] = '\0';

  bool to_file = false;
  {
    std::lock_guard<std::mutex> hold(log_state.file_lock);
    if (log_state.file) {
      to_file = true;
      std::fputs(line, log_state.file);
      std::fflush(log_state.file);
      log_state.bytes += static_cast<long>(len);
      if (log_state.bytes >= log_state.max_bytes) rotate();
    }
  }
  // Standard error when there is no log (and it is not discarded), and
  // once more with verbose mirroring.
  if (log_state.verbose || (!to_file && !log_state.discarding)) std::fputs(line, stderr);
  if (log_state.capturing.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> hold(log_state.capture_lock);
    log_state.captured += line;
  }
}

}  // namespace

bool log_open(const char* path) {
  // Never through a link: a log named by a planted link would overwrite a
  // file outside the data root.
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  FILE* f = fdopen(fd, "w");
  if (!f) {
    ::close(fd);
    return false;
  }
  std::lock_guard<std::mutex> hold(log_state.file_lock);
  if (log_state.file) std::fclose(log_state.file);
  log_state.file = f;
  log_state.path = path;
  log_state.bytes = 0;
  log_state.discarding = false;
  // The last run's older part; a link there is removed, not followed.
  ::unlink((log_state.path + ".1").c_str());
  return true;
}

void log_set_max_bytes(long max_bytes) {
  std::lock_guard<std::mutex> hold(log_state.file_lock);
  log_state.max_bytes = max_bytes;
}

void log_close() {
  std::lock_guard<std::mutex> hold(log_state.file_lock);
  if (log_state.file) std::fclose(log_state.file);
  log_state.file = nullptr;
  log_state.discarding = false;
}

void log_discard() {
  log_close();
  log_state.discarding = true;
}

void log_set_verbose(bool on) { log_state.verbose = on; }

bool log_set_realtime_thread(bool on) {
  const bool was = realtime_thread;
  realtime_thread = on;
  return was;
}

void log_line_direct(const char* text) { write_line(text); }

void log_vline(const char* fmt, va_list args) {
  if (realtime_thread) {
    rt_log_vline(fmt, args);
    return;
  }
  char line[2048];
  if (std::vsnprintf(line, sizeof line, fmt, args) < 0) return;
  write_line(line);
}

void log_line(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  log_vline(fmt, args);
  va_end(args);
}

void log_capture_begin() {
  std::lock_guard<std::mutex> hold(log_state.capture_lock);
  log_state.captured.clear();
  log_state.capturing.store(true, std::memory_order_release);
}

const char* log_capture_text() {
  std::lock_guard<std::mutex> hold(log_state.capture_lock);
  return log_state.captured.c_str();
}

void log_capture_end() {
  log_state.capturing.store(false, std::memory_order_release);
  std::lock_guard<std::mutex> hold(log_state.capture_lock);
  log_state.captured.clear();
}
