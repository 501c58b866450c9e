// Shared pieces of the parse-file readers (internal to engine/takes).
#pragma once

#include <string>
#include <vector>

#include "engine/score/rat.h"

namespace parse_text {

// The file's lines without their newlines; false when it cannot be opened.
bool read_lines(const std::string& path, std::vector<std::string>* lines);

// 2 for the three-column form (two tabs in the first note line), else the
// older two-column form; logs "type of %s = %d".
int note_columns(const std::string& path, const std::vector<std::string>& lines);

// Line `index` as "%s = %s" with `word` before the "=". False, leaving
// `value` empty, otherwise; `found` gets the word that was there.
bool header_value(const std::vector<std::string>& lines, size_t index, const char* word,
                  std::string* value, std::string* found);

// "firstnote = %d" / "lastnote = %d".
bool header_number(const std::vector<std::string>& lines, size_t index, const char* word,
                   int* value);

struct NoteLine {
  std::string name;
  float value = 0;
  int flag = 0;
};

// "%s %f %d" when `columns` is 3, else "%s %f" (flag 0); false without a
// name and a value.
bool note_line(const std::string& line, int columns, NoteLine* note);

// onset_frame, frame and onset_secs of solo note `k` from a frame value.
void set_onset(int k, float frames);

}  // namespace parse_text
