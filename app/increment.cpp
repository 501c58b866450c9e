/*
 * Applies the Set Increment dialog's stepping rules to an INCREMENT value: the two step functions,
 * the Show All reset, the fixed list the dialog offers and the text for any num/den.
 */
#include "app/increment.h"

#include <algorithm>

namespace {

// The first touch of an up-down starts from a quarter note.
bool started(INCREMENT* inc) {
  // On the first touch the step itself is swallowed: the value becomes 1/4 and the caller's
  // direction is ignored.
  if (inc->touched) return true;
  *inc = INCREMENT{1, 4, true};
  return false;
}

}  // namespace

void step_increment_num(INCREMENT* inc, int direction) {
  if (!started(inc)) return;
  // num stays within 1..den: at 3/4 a step up gives 4/4, and another leaves 4/4.
  inc->num = std::clamp(inc->num + (direction > 0 ? 1 : -1), 1, inc->den);
}

void step_increment_den(INCREMENT* inc, int direction) {
  if (!started(inc)) return;
  const int den = direction > 0 ? inc->den * 2 : inc->den / 2;
  // A den that would fall below 1 or pass 64 leaves the increment unchanged, num included;
  // otherwise num restarts at 1, so 3/8 doubled gives 1/16.
  if (den < 1 || den > MAX_INCREMENT_DEN) return;
  inc->den = den;
  inc->num = 1;
}

void show_all_notes(INCREMENT* inc) { inc->num = 0; }

std::vector<INCREMENT> usual_increments() {
  return {{1, 1, true}, {3, 4, true}, {1, 2, true}, {3, 8, true}, {1, 4, true}, {3, 16, true}, {1, 8, true}, {1, 16, true}};
}

std::string increment_name(const INCREMENT& inc) {
  if (inc.num == 0) return "all notes";
  static const struct {
    int num, den;
    const char* name;
  } NAMES[] = {{1, 1, "whole note"},    {3, 4, "dotted half"},   {1, 2, "half note"},
               {3, 8, "dotted quarter"}, {1, 4, "quarter note"}, {3, 16, "dotted eighth"},
               {1, 8, "eighth note"},    {1, 16, "sixteenth"},   {1, 32, "thirty-second"},
               {1, 64, "sixty-fourth"}};
  std::string text = std::to_string(inc.num) + "/" + std::to_string(inc.den);
  // Only pairs in the table get a name; 5/16 shows just "5/16".
  for (const auto& n : NAMES)
    if (n.num == inc.num && n.den == inc.den) return text + " (" + n.name + ")";
  return text;
}
