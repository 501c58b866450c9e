// Stopping the program: the engine's answer to a full table, a malformed
// input it cannot go on from, or a numerical breakdown.
//
// stop_program() logs the exact message and throws Stop carrying it. The
// command line catches it at the top and exits with status 1; the window
// shows it; real-time threads catch it at their top and end the
// performance in order.
//
// While a file from outside is read, a StopPlace names it (and the line):
// every stop meanwhile puts "<file> line <n>: " before its text, so the
// user learns which file to mend. Unprintable bytes in a message are
// escaped.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

struct Stop : std::runtime_error {
  explicit Stop(const std::string& message) : std::runtime_error(message) {}
};

[[noreturn]] void stop_program(const char* fmt, ...)
    __attribute__((format(printf, 1, 2)));

// The file being read, for the messages raised while it lives. Places nest
// (the innermost names the message); each is undone by its destructor.
// One chain per thread.
class StopPlace {
 public:
  StopPlace() = default;
  explicit StopPlace(const char* path) { enter(path); }
  ~StopPlace() { leave(); }
  StopPlace(const StopPlace&) = delete;
  StopPlace& operator=(const StopPlace&) = delete;

  void enter(const char* path);  // begins naming `path` (at no line yet)
  void set_line(int line) { line_ = line; }
  void leave();

  const char* path() const { return path_; }
  int line() const { return line_; }
  static const StopPlace* innermost();

 private:
  char path_[512] = {};
  int line_ = 0;
  bool entered_ = false;
  StopPlace* outer_ = nullptr;
};

// `message` as the user sees it: the innermost place before it, unless the
// message already names that file, and its unprintable bytes escaped.
void placed_message(const char* message, char* out, size_t size);
