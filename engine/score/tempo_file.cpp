// The tempo changes of a piece (".tch"). Three formats, told apart by the
// number of tabs in the first line:
//   1  "N/D<tab>B/C = BPM"
//   2  "POS<tab>N/D<tab>B/C = BPM"           POS: the position as text
//   3  "POS<tab>N/D<tab>B/C = BPM<tab>FLAG"
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/score/piece_steps.h"
#include "engine/score/piece_text.h"
#include "engine/score/positions.h"
#include "engine/score/tempo.h"
#include "engine/score/writable_score.h"

namespace {

int count_tabs(const char* line) {
  int tabs = 0;
  for (const char* p = line; *p; ++p) tabs += *p == '\t';
  return tabs;
}

// "N/D" where either part may be negative (reported, not rejected) but the
// denominator may not be 0.
bool read_signed_ratio(const char* word, int* num, int* den) {
  const char* slash = std::strchr(word, '/');
  if (!slash || slash == word || slash - word >= 32) return false;
  char left[32];
  std::memcpy(left, word, static_cast<size_t>(slash - word));
  left[slash - word] = '\0';
  return read_int(left, num) && read_int(slash + 1, den) && *den != 0;
}

}  // namespace

int read_tempo_changes(const char* stem) {
  PiecePath path = piece_file(stem, ".tch");
  PieceFile file;
  int format = 0;
  if (file.open(path.c_str()) && file.next()) format = count_tabs(file.line());
  if (format < 1 || format > 3) return load_failed("get tempo changes type = %d", format);

  writable_score.num_tempo = 0;
  const int words = format + 3;  // position text, position, beat, "=", bpm, flag
  bool bad_position = false;
  do {
    int first = format == 1 ? 0 : 1;  // the position as N/D
    int num = 0, den = 0, beat_num = 0, beat_den = 0, flag = 0;
    float bpm = 0;
    if (file.num_words() != words || !read_signed_ratio(file.word(first), &num, &den) ||
        !read_ratio(file.word(first + 1), &beat_num, &beat_den) || beat_num <= 0 ||
        !read_number(file.word(first + 3), &bpm) || bpm <= 0 || bpm > 100000 ||
        (format == 3 && !read_int(file.word(5), &flag)))
      return file.bad_line("expected a position, a beat N/D and \"= bpm\"");

    if (num < 0 || den < 0) {
      log_line("bad position setting");
      bad_position = true;
    }
    RAT position = rat_make(num, den);
    if (format > 1) {
      const char* text = file.word(0);
      PosText expected = pos_string(position);
      if (std::strcmp(text, expected.c_str()) != 0) {
        if (format == 2) log_line("problem in read_tempo_changes()");
        load_failed("%s != %s in read_tempo_changes", text, expected.c_str());
        RAT read = pos_from_string(text);
        log_line("%s = %d/%d", text, read.num, read.den);
        return 0;
      }
    }
    tempo_list_set(position, meastime_of(beat_num, beat_den, bpm), rat_make(beat_num, beat_den),
                   static_cast<int>(std::lround(bpm)), flag);
  } while (file.next());
  if (file.failed()) return 0;

  if (bad_position) return load_failed("bad position setting in %s", path.c_str());
  if (score.num_tempo == 0) return load_failed("%s has no tempo information", path.c_str());
  return 1;
}
