/*
 * Low-level helpers for the parse readers: loading a file's lines and telling two-column note
 * lines from three-column ones. They also parse header and note lines with sscanf, and store a
 * frame value into a solo note. Readers call read_lines first, then pass the line vector and line
 * indices to the others. Nothing here keeps state between calls.
 */
#include "engine/takes/parse_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/read_file.h"
#include "engine/score/note_times.h"
#include "engine/score/score_model.h"
#include "engine/takes/parse_files.h"

namespace parse_text {

bool read_lines(const std::string& path, std::vector<std::string>* lines) {
  std::istringstream in = text_stream(path);
  if (!in) return false;
  lines->clear();
  for (std::string line; std::getline(in, line);) {
    // Stripping a trailing carriage return lets files with CRLF endings parse like LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines->push_back(line);
  }
  return true;
}

int note_columns(const std::string& path, const std::vector<std::string>& lines) {
  int tabs = 0;
  if (lines.size() > 4)
    for (char c : lines[4]) tabs += c == '\t';
  log_line("type of %s = %d", path.c_str(), tabs);
  return tabs == 2 ? 3 : 2;
}

bool header_value(const std::vector<std::string>& lines, size_t index, const char* word,
                  std::string* value, std::string* found) {
  value->clear();
  found->clear();
  if (index >= lines.size()) return false;
  char w[512], v[512];
  // %511s caps each word to fit the buffers. found gets the first word even when the line has no
  // "= value".
  int n = std::sscanf(lines[index].c_str(), "%511s = %511s", w, v);
  if (n >= 1) *found = w;
  if (n != 2 || std::strcmp(w, word) != 0) return false;
  *value = v;
  return true;
}

bool header_number(const std::vector<std::string>& lines, size_t index, const char* word,
                   int* value) {
  if (index >= lines.size()) return false;
  char w[512];
  return std::sscanf(lines[index].c_str(), "%511s = %d", w, value) == 2 &&
         std::strcmp(w, word) == 0;
}

bool note_line(const std::string& line, int columns, NoteLine* note) {
  char name[512];
  note->flag = 0;
  int n = std::sscanf(line.c_str(), "%511s %f %d", name, &note->value, &note->flag);
  // A time that is not a number is no placed note.
  if (n < 2 || !std::isfinite(note->value)) return false;
  // Under two columns a third number is ignored, and the flag stays 0 either way when none was
  // read.
  if (columns != 3 || n < 3) note->flag = 0;
  note->name = name;
  return true;
}

void set_onset(int k, float frames) {
  // lround rounds the whole frame to nearest. For example, 100.4 gives frame 100, onset_frame
  // 100.4 and 100.4 × 256 / 8000 = 3.2128 seconds.
  place_solo_note(k, static_cast<int32_t>(std::lround(frames)), frames, frames * 256.0f / 8000.0f);
}

}  // namespace parse_text
