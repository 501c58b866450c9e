/*
 * Converts between score positions and text forms such as "M+N/D", "M+N/D(P)" and "N/D-pickup",
 * and names pitches. The measure starts in score.measure, indexed from 1, are the base of every
 * conversion: measure_of finds the measure holding a position, format_position writes the offset
 * from its start, and the parsers add an offset back onto a measure's start. Positions before
 * measure 1 are written as the distance back to it with a pickup suffix.
 */
#include "engine/score/positions.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/score/score_model.h"

namespace {

const RAT& measure_start(int m) { return score.measure[m].start; }

PosText format_position(RAT r, bool printed_numbers) {
  PosText out{};
  if (rat_cmp(r, measure_start(1)) < 0) {
    RAT before = rat_sub(measure_start(1), r);
    std::snprintf(out.text, sizeof out.text, "%d/%d-pickup", before.num, before.den);
    return out;
  }
  int m = measure_of(r);
  const MEASURE& measure = score.measure[m];
  RAT offset = rat_sub(r, measure.start);
  int n = std::snprintf(out.text, sizeof out.text, "%d+%d/%d",
                        printed_numbers ? measure.number : m, offset.num, offset.den);
  // The pass is appended only when it isn't 1, so a first pass reads "12+1/4" and a second
  // "12+1/4(2)".
  if (printed_numbers && measure.pass != 1)
    std::snprintf(out.text + n, sizeof out.text - n, "(%d)", measure.pass);
  return out;
}

// "N/D-pickup": true when the text has that form; `result` is then the
// position, or -1/0 for a zero denominator.
bool read_pickup(const char* text, RAT* result) {
  int n = 0, d = 0;
  char word[32];
  if (std::sscanf(text, "%d/%d-%31s", &n, &d, word) != 3 || std::strcmp(word, "pickup") != 0)
    return false;
  *result = d == 0 ? RAT{-1, 0} : rat_sub(measure_start(1), rat_make(n, d));
  return true;
}

// Reads the decimal digits at *p, stopping at any of `ends` (or the end of
// the text); any other character stops the program.
int read_index_digits(const char*& p, const char* ends, const char* text) {
  long value = 0;
  int digits = 0;
  while (*p && !std::strchr(ends, *p)) {
    // More than nine digits stops the program, so the value stays below 10^9 and fits an int.
    if (!std::isdigit(static_cast<unsigned char>(*p)) || ++digits > 9)
      stop_program("bad data in string2wholerat: %s", text);
    value = value * 10 + (*p - '0');
    ++p;
  }
  return static_cast<int>(value);
}

}  // namespace

int measure_of(RAT r) {
  if (rat_cmp(r, measure_start(1)) < 0) return 1;
  if (score.num_measures <= 1) return 1;
  // Measure starts increase, so the last measure starting at or before r
  // (capped at the last measure) is found by halving: every position text
  // asks for it.
  int lo = 1, hi = score.num_measures;  // measure_start(lo) <= r
  while (lo < hi) {
    // Rounding mid up keeps lo moving when hi = lo + 1: with measures 1 to 3 starting at 0, 1, 2
    // and r = 3/2, lo goes from 1 to 2, then hi drops to 2.
    int mid = lo + (hi - lo + 1) / 2;
    if (rat_cmp(measure_start(mid), r) <= 0)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

PosText pos_string(RAT r) { return format_position(r, true); }

PosText pos_string_index(RAT r) { return format_position(r, false); }

RAT pos_from_string(const char* text) {
  RAT result;
  if (read_pickup(text, &result)) return result;

  int printed = 0, n = 0, d = 1, pass = 1;
  bool has_offset = std::strchr(text, '+') != nullptr;
  bool has_pass = std::strchr(text, '(') != nullptr;
  int read = 0;
  // The pattern depends on whether '+' and '(' appear, so "12(2)" reads measure 12, pass 2, with
  // no offset, and a bare "12" means pass 1.
  if (has_offset && has_pass)
    read = std::sscanf(text, "%d+%d/%d(%d)", &printed, &n, &d, &pass) == 4;
  else if (has_offset)
    read = std::sscanf(text, "%d+%d/%d", &printed, &n, &d) == 3;
  else if (has_pass)
    read = std::sscanf(text, "%d(%d)", &printed, &pass) == 2;
  else
    read = std::sscanf(text, "%d", &printed) == 1;

  if (read && d > 0) {
    for (int i = 1; i <= score.num_measures; ++i)
      if (score.measure[i].number == printed && score.measure[i].pass == pass)
        return rat_add(score.measure[i].start, rat_make(n, d));
  }
  log_line("%s not found in measure list", text);
  // A zero denominator marks an invalid position, which the note lookups turn into -1.
  return RAT{0, 0};
}

RAT string2wholerat(const char* text) {
  RAT result;
  if (read_pickup(text, &result)) return result;

  const char* p = text;
  int m = read_index_digits(p, "+-", text);
  // Past the last measure any offset is dropped and the last measure's start is returned.
  if (m > score.num_measures) return measure_start(score.num_measures);
  if (*p == '\0') return measure_start(m);

  char sign = *p++;
  if (!std::strchr(p, '/')) stop_program("string %s unparsable in meas2score_pos()", text);
  int n = read_index_digits(p, "/", text);
  ++p;  // the slash
  int d = read_index_digits(p, "", text);
  RAT offset = rat_make(n, d);
  // A '-' counts back from the measure start, so "5-1/8" is an eighth before measure 5.
  return sign == '+' ? rat_add(measure_start(m), offset) : rat_sub(measure_start(m), offset);
}

float meas2score_pos(const char* text) {
  int m = 0, n = 0, d = 1;
  const char* plus = std::strchr(text, '+');
  if (plus && !std::strchr(plus, '/')) stop_program("string %s unparsable in meas2score_pos()", text);
  int read = plus ? std::sscanf(text, "%d+%d/%d", &m, &n, &d) : std::sscanf(text, "%d", &m);
  if (read != (plus ? 3 : 1) || m < 0 || d == 0)
    stop_program("string %s unparsable in meas2score_pos()", text);
  if (m > score.num_measures) return score.measure[score.num_measures].start_time;
  float position = score.measure[m].start_time;
  if (plus) position += static_cast<float>(n) / static_cast<float>(d);
  return position;
}

PosText pitch_name(int pitch) {
  static const char* const letters[12] = {"c",  "cs", "d",  "ef", "e",  "f",
                                          "fs", "g",  "af", "a",  "bf", "b"};
  PosText out{};
  if (pitch == 120) {
    std::snprintf(out.text, sizeof out.text, "~");
  } else if (pitch == 124) {
    std::snprintf(out.text, sizeof out.text, "~!");
  } else {
    // The octave is floor(pitch / 12) for negative pitches too, keeping pitch_class in 0..11:
    // pitch 60 gives octave 5, class 0 and the digit 47 + 5 = '4', hence "c4"; pitch -1 gives
    // octave -1 and class 11.
    int octave = pitch >= 0 ? pitch / 12 : -((11 - pitch) / 12);
    int pitch_class = pitch - 12 * octave;
    std::snprintf(out.text, sizeof out.text, "%s%c", letters[pitch_class],
                  static_cast<char>(47 + octave));
  }
  return out;
}

PosText note_tag(int pitch, RAT r) {
  PosText out{};
  out = pos_string(r);
  size_t n = std::strlen(out.text);
  PosText name = pitch_name(pitch);
  // A position text is at most 36 characters and a name 3, so this fits.
  std::snprintf(out.text + n, sizeof out.text - n, "_%.4s", name.text);
  return out;
}
