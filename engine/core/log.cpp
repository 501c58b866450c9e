#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

FILE* log_file = nullptr;
bool verbose = false;
bool capturing = false;
std::string captured;

}  // namespace

bool log_open(const char* path) {
  FILE* f = std::fopen(path, "w");
  if (!f) return false;
  if (log_file) std::fclose(log_file);
  log_file = f;
  return true;
}

void log_close() {
  if (log_file) std::fclose(log_file);
  log_file = nullptr;
}

void log_set_verbose(bool on) { verbose = on; }

void log_vline(const char* fmt, va_list args) {
  // One formatted buffer, one write: stdio's own lock keeps lines whole
  // when several threads log at once.
  char line[2048];
  int n = std::vsnprintf(line, sizeof line - 1, fmt, args);
  if (n < 0) return;
  size_t len = std::min(static_cast<size_t>(n), sizeof line - 2);
  if (len == 0 || line[len - 1] != '\n') line[len++] = '\n';
  line[len] = '\0';

  FILE* target = log_file ? log_file : stderr;
  std::fputs(line, target);
  std::fflush(target);
  if (verbose && target != stderr) std::fputs(line, stderr);
  if (capturing) captured += line;
}

void log_line(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  log_vline(fmt, args);
  va_end(args);
}

void log_capture_begin() {
  captured.clear();
  capturing = true;
}

const char* log_capture_text() { return captured.c_str(); }

void log_capture_end() {
  capturing = false;
  captured.clear();
}
