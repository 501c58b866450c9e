// Reading the piece's text files: line by line, split into words, with
// every number checked before it reaches a table.
//
// A file is data from outside. Each malformed line is reported with the
// file and line number (load_failed) and fails the load; nothing here can
// index a table.
#pragma once

#include <cstdio>

#include "engine/core/stop.h"
#include "engine/score/rat.h"

constexpr int PIECE_LINE = 1024;  // longer lines are malformed
constexpr int MAX_LINE_WORDS = 16;

class PieceFile {
 public:
  PieceFile() = default;
  ~PieceFile();
  PieceFile(const PieceFile&) = delete;
  PieceFile& operator=(const PieceFile&) = delete;

  // False when nothing is at `path`; anything there but a readable regular
  // file stops the program, naming it.
  bool open(const char* path);

  // The next line that holds a word, split into words. False at the end of
  // the file, or on a line too long (then failed() is true).
  bool next();

  int num_words() const { return num_words_; }
  const char* word(int i) const { return i < num_words_ ? words_[i] : ""; }
  const char* line() const { return original_; }
  int line_number() const { return line_number_; }
  const char* path() const { return path_; }
  bool failed() const { return failed_; }

  // Logs "<path> line <n>: <what>" as the reason of the failed load.
  int bad_line(const char* what);

 private:
  FILE* file_ = nullptr;
  StopPlace place_;  // names this file and line in any message meanwhile
  char path_[512] = {};
  char text_[PIECE_LINE] = {};
  char original_[PIECE_LINE] = {};
  char* words_[MAX_LINE_WORDS] = {};
  int num_words_ = 0;
  int line_number_ = 0;
  bool failed_ = false;
};

// Whole-word readers: true only when the entire word is the value.
bool read_int(const char* word, int* value);
bool read_hex_byte(const char* word, int* value);
bool read_number(const char* word, float* value);  // finite
// "N/D" with D > 0 (N may be negative; callers decide).
bool read_ratio(const char* word, int* num, int* den);

// Logs the line and keeps it as the reason the load failed, with the file
// being read (and its line) before it; returns 0 so that a failing step can
// `return load_failed(...)`.
int load_failed(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// path + extension, cut safely to the score's text size.
struct PiecePath {
  char text[600];
  const char* c_str() const { return text; }
};
PiecePath piece_file(const char* stem, const char* extension);
