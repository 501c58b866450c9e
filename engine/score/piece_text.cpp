/*
 * Reads a piece's text files one non-blank line at a time into a fixed buffer and splits each line
 * in place into at most MAX_LINE_WORDS words, keeping an unsplit copy for messages. A NUL byte, an
 * over-long line, too many words or a read error sets failed_ and reports through load_failed;
 * from then on next() returns false. The read_* helpers accept a word only when the whole word
 * converts and fits its range, and load_failed stores the formatted reason in the score's failure
 * text and logs it.
 */
#include "engine/score/piece_text.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/read_file.h"
#include "engine/score/score_model.h"
#include "engine/score/writable_score.h"

PieceFile::~PieceFile() {
  if (file_) std::fclose(file_);
}

bool PieceFile::open(const char* path) {
  std::snprintf(path_, sizeof path_, "%s", path);
  place_.enter(path_);
  file_ = open_to_read(path);
  // Only a missing file may be taken as absent: anything else in its
  // place is a damaged piece.
  if (!file_ && !read_failed_as_missing()) stop_program("%s", cannot_read(path).c_str());
  return file_ != nullptr;
}

bool PieceFile::next() {
  if (!file_ || failed_) return false;
  while (true) {
    // By the byte, so that a NUL (a file overwritten with binary) is seen.
    size_t len = 0;
    int c = EOF;
    // Stops one byte short of the buffer so the terminator always fits; c keeps the last byte
    // read, to tell end of file from end of line.
    while (len < sizeof text_ - 1 && (c = std::getc(file_)) != EOF && c != '\n') {
      if (c == '\0') {
        ++line_number_;
        place_.set_line(line_number_);
        failed_ = true;
        text_[len] = '\0';
        std::memcpy(original_, text_, len + 1);
        bad_line("not text (a NUL byte)");
        return false;
      }
      text_[len++] = static_cast<char>(c);
    }
    text_[len] = '\0';
    // Only an empty read at end of file ends the lines; a last line without a newline still comes
    // back with len > 0.
    if (len == 0 && c == EOF) {
      if (std::ferror(file_)) {
        failed_ = true;
        load_failed("couldn't read %s: %s", path_, std::strerror(errno));
      }
      return false;
    }
    ++line_number_;
    place_.set_line(line_number_);
    // A full buffer fails only when the next byte is neither newline nor EOF, so a line of exactly
    // 1023 characters is accepted and its newline consumed.
    if (len == sizeof text_ - 1 && (c = std::getc(file_)) != '\n' && c != EOF) {
      failed_ = true;
      std::memcpy(original_, text_, len + 1);
      bad_line("line too long");
      return false;
    }
    while (len > 0 && (text_[len - 1] == '\n' || text_[len - 1] == '\r')) text_[--len] = '\0';
    std::memcpy(original_, text_, len + 1);

    num_words_ = 0;
    // Overwriting whitespace with NULs makes each word its own string inside text_, which words_
    // points into; original_ was copied before this.
    char* p = text_;
    while (*p) {
      while (*p && std::isspace(static_cast<unsigned char>(*p))) *p++ = '\0';
      if (!*p) break;
      if (num_words_ == MAX_LINE_WORDS) {
        failed_ = true;
        bad_line("too many words");
        return false;
      }
      words_[num_words_++] = p;
      while (*p && !std::isspace(static_cast<unsigned char>(*p))) ++p;
    }
    if (num_words_ > 0) return true;
  }
}

int PieceFile::bad_line(const char* what) {
  return load_failed("%s line %d: %s: \"%.200s\"", path_, line_number_, what, original_);
}

bool read_int(const char* word, int* value) {
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(word, &end, 10);
  // strtol yields a long, so on platforms where long is wider than int the explicit bounds refuse
  // values that fit a long but not an int.
  if (end == word || *end != '\0' || errno == ERANGE || v < std::numeric_limits<int>::min() ||
      v > std::numeric_limits<int>::max())
    return false;
  *value = static_cast<int>(v);
  return true;
}

bool read_hex_byte(const char* word, int* value) {
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(word, &end, 16);
  if (end == word || *end != '\0' || errno == ERANGE || v < 0 || v > 255) return false;
  *value = static_cast<int>(v);
  return true;
}

bool read_number(const char* word, float* value) {
  errno = 0;
  char* end = nullptr;
  float v = std::strtof(word, &end);
  if (end == word || *end != '\0' || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

bool read_ratio(const char* word, int* num, int* den) {
  const char* slash = std::strchr(word, '/');
  if (!slash) return false;
  char left[32];
  size_t n = static_cast<size_t>(slash - word);
  if (n == 0 || n >= sizeof left) return false;
  std::memcpy(left, word, n);
  left[n] = '\0';
  // The numerator is copied out because read_int needs the word to end at its terminator; a
  // numerator of 32 characters or more is refused.
  return read_int(left, num) && read_int(slash + 1, den) && *den > 0;
}

int load_failed(const char* fmt, ...) {
  char message[2048];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(message, sizeof message, fmt, args);
  va_end(args);
  placed_message(message, writable_score.failure, sizeof writable_score.failure);
  log_line("%s", score.failure);
  return 0;
}

PiecePath piece_file(const char* stem, const char* extension) {
  PiecePath out{};
  std::snprintf(out.text, sizeof out.text, "%s%s", stem, extension);
  return out;
}
