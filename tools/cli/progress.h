// Progress of long work on the terminal: one line, redrawn in place, that
// says how far the work has come. Nothing at all when standard error is
// not a terminal, so logs and pipes stay clean.
#pragma once

#include <functional>
#include <string>

class ProgressLine {
 public:
  explicit ProgressLine(std::string what);
  ~ProgressLine();  // clears the line
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  bool shown() const { return shown_; }
  // A bar for `fraction` (0 to 1) with `detail` after it.
  void bar(double fraction, const std::string& detail = "");
  // A running line of text.
  void text(const std::string& line);

 private:
  void draw(const std::string& line);
  std::string what_;
  bool shown_;
  size_t drawn_ = 0;
};

// Runs `work` on a thread of its own and, on a terminal, redraws `line`
// with `fraction()` ten times a second until it returns; returns its result.
bool run_showing_progress(ProgressLine& line, const std::function<bool()>& work,
                          const std::function<double()>& fraction);
