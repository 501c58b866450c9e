/*
 * Keeps a per-thread chain of StopPlace objects, innermost first, and uses it to prefix stop
 * messages. stop_program formats the text, places it through placed_message, logs the placed text
 * and throws Stop carrying that same text, so the log and the exception agree.
 */
#include "engine/core/stop.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/printable.h"

namespace {

// Head of this thread's chain; each entered place links through outer_ to the one that was
// innermost when it entered.
thread_local StopPlace* current_place = nullptr;

}  // namespace

void StopPlace::enter(const char* path) {
  // Entering a place that is already in the chain first unlinks it, so it never appears twice.
  leave();
  std::snprintf(path_, sizeof path_, "%s", path);
  line_ = 0;
  outer_ = current_place;
  current_place = this;
  entered_ = true;
}

void StopPlace::leave() {
  if (!entered_) return;
  entered_ = false;
  // Places end in the reverse order of their start; should one outlive an
  // inner one all the same, the chain stays whole.
  for (StopPlace** link = &current_place; *link; link = &(*link)->outer_) {
    if (*link != this) continue;
    *link = outer_;
    break;
  }
}

const StopPlace* StopPlace::innermost() { return current_place; }

void placed_message(const char* message, char* out, size_t size) {
  char placed[2048];
  const StopPlace* place = current_place;
  // A message that already contains the place's path stays unprefixed, so a stop raised with the
  // file named does not name it twice.
  if (!place || std::strstr(message, place->path()))
    std::snprintf(placed, sizeof placed, "%s", message);
  else if (place->line() > 0)
    std::snprintf(placed, sizeof placed, "%s line %d: %s", place->path(), place->line(), message);
  else
    std::snprintf(placed, sizeof placed, "%s: %s", place->path(), message);
  escape_unprintable(placed, out, size);
}

void stop_program(const char* fmt, ...) {
  char message[2048];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(message, sizeof message, fmt, args);
  va_end(args);
  char shown[2048];
  placed_message(message, shown, sizeof shown);
  log_line("%s", shown);
  throw Stop(shown);
}
