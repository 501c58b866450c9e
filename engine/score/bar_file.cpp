// The measures of a piece: the pickup (".info", overridden by ".bar"), the
// repeat jumps of the printed numbers (".rpt") and the bar lengths (".bar").
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/score/piece_steps.h"
#include "engine/score/piece_text.h"
#include "engine/score/writable_score.h"

namespace {

// Printed numbers start at 1 and repeats jump back to at most the measure
// count, so they stay below twice the capacity.
constexpr int MAX_PRINTED_NUMBER = 2 * MAX_MEASURES;

// A zero numerator is accepted, meaning no pickup; a negative one is rejected through bad_line.
int read_pickup_value(PieceFile& file, const char* word) {
  int num = 0, den = 0;
  if (!read_ratio(word, &num, &den) || num < 0) return file.bad_line("bad pickup length");
  writable_score.pickup = rat_make(num, den);
  return 1;
}

}  // namespace

int read_info_pickup(const char* stem) {
  // The reset makes a missing or pickup-less ".info" mean no pickup.
  writable_score.pickup = RAT{0, 1};
  PiecePath path = piece_file(stem, ".info");
  PieceFile file;
  if (!file.open(path.c_str())) {
    log_line("couldn't find file %s", path.c_str());
    // A missing ".info" is not an error.
    return 1;
  }
  // Only the pickup is used; other keys (title, composer, ...) may hold
  // any text.
  while (file.next())
    if (file.num_words() >= 3 && std::strcmp(file.word(0), "pickup") == 0 &&
        !read_pickup_value(file, file.word(2)))
      return 0;
  return !file.failed();
}

int read_repeats(const char* stem, REPEAT_LIST* repeats) {
  // A missing ".rpt" leaves no repeats, and the load goes on.
  repeats->num = 0;
  PiecePath path = piece_file(stem, ".rpt");
  PieceFile file;
  if (!file.open(path.c_str())) {
    log_line("couldn't find file %s", path.c_str());
    return 1;
  }
  while (file.next()) {
    REPEAT r;
    // Repeats are used in file order in read_bar_data, so each line must come after the one it
    // follows in the bars.
    if (file.num_words() != 2 || !read_int(file.word(0), &r.target) ||
        !read_int(file.word(1), &r.at) || r.target < 1 || r.target >= MAX_MEASURES || r.at < 1)
      return file.bad_line("expected a target and a measure number");
    if (repeats->num == MAX_REPEATS) return file.bad_line("more than 100 repeats");
    repeats->repeat[repeats->num++] = r;
  }
  return !file.failed();
}

int read_bar_data(const char* stem, const REPEAT_LIST& repeats) {
  PiecePath path = piece_file(stem, ".bar");
  PieceFile file;
  // Unlike ".info" and ".rpt", the ".bar" file is required.
  if (!file.open(path.c_str())) return load_failed("couldn't find file %s", path.c_str());

  bool have_line = file.next();
  // A leading pickup line overrides the pickup read from ".info".
  if (have_line && std::strcmp(file.word(0), "pickup") == 0) {
    if (file.num_words() != 3 || !read_pickup_value(file, file.word(2))) return 0;
    log_line("pickup = %d/%d", score.pickup.num, score.pickup.den);
    have_line = file.next();
  }

  static_assert(MAX_PRINTED_NUMBER < 5000, "pass counters live on the stack");
  // passes[n] counts how often printed number n has been given out, so a repeated measure gets
  // pass 2, 3 and so on.
  int passes[MAX_PRINTED_NUMBER + 1] = {};
  // Measure 1 starts at the end of the pickup.
  RAT running = score.pickup;
  int printed = 1;
  int index = 1;
  int next_repeat = 0;
  // Each round fills a measure before it looks for a line, so after the last bar one extra entry
  // holds the end position. For example, with pickup 1/4 and two 3/4 bars, measure[3] starts at
  // 7/4, and num_measures excludes it.
  for (;;) {
    if (index >= MAX_MEASURES) return load_failed("too many bars in %s", path.c_str());
    // `at` is checked before a number is given out. With the repeat "1 9" after eight bars, the
    // ninth entry is numbered 1 and gets pass 2.
    if (next_repeat < repeats.num && repeats.repeat[next_repeat].at == printed)
      printed = repeats.repeat[next_repeat++].target;
    if (printed > MAX_PRINTED_NUMBER) return load_failed("too many bars in %s", path.c_str());
    MEASURE& m = writable_score.measure[index];
    m.number = printed;
    m.pass = ++passes[printed];
    m.start = running;
    m.start_time = rat_to_float(running);

    if (!have_line) break;
    int bar = 0, num = 0, den = 0;
    if (file.num_words() != 2 || !read_int(file.word(0), &bar) ||
        !read_ratio(file.word(1), &num, &den) || num <= 0)
      return file.bad_line("expected a bar index and a length N/D");
    // Bar indices must run 1, 2, 3 and so on with no gap; any mismatch stops the program.
    if (bar != index) stop_program("strange trouble in get_bar_data (bar %d != %d)", bar, index);
    // Kept as written: 6/8 has beats of 3/8, where 3/4 would have quarters.
    m.length = RAT{num, den};
    running = rat_add(running, m.length);
    ++index;
    ++printed;
    have_line = file.next();
  }
  if (file.failed()) return 0;
  // index is one past the extra end entry, so index - 1 counts only the real bars.
  writable_score.num_measures = index - 1;
  if (score.num_measures == 0) return load_failed("%s has no measures", path.c_str());
  return 1;
}
