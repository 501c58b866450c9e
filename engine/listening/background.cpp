#include "engine/listening/background.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "engine/core/log.h"
#include "engine/core/read_file.h"

BACKGROUND_MODEL background;

void set_background_preset() {
  for (int k = 0; k < NUM_BINS; ++k)
    background.spectrum[k] = 0.5f / NUM_BINS + (k < 40 ? 0.0125f : 0.0f);
}

namespace {
std::string damage;
}  // namespace

const std::string& background_damage() { return damage; }

void load_background(const char* path) {
  damage.clear();
  FILE* f = open_to_read(path, "r");
  if (!f) {
    const bool missing = read_failed_as_missing();
    // A link whose file is gone is damage, not a room never measured.
    char target[PATH_MAX];
    const ssize_t length = missing ? readlink(path, target, sizeof target - 1) : -1;
    if (missing && length < 0) {
      log_line("couldn't open %s (using preset)\n", path);
      return;
    }
    damage = missing ? std::string(path) + ": a link to " + std::string(target, static_cast<size_t>(length)) +
                           ", which is not there"
                     : cannot_read(path);
    set_background_preset();
    log_line("%s (using preset)\n", damage.c_str());
    return;
  }
  // The levels are a share of the room's power each. One that is not a
  // number from 0 to 1 would silence the soloist's every note, and a file
  // cut short or run on is not the room measured: the whole file is
  // refused for the preset.
  float read[NUM_BINS];
  int k = 0;
  double v = 0;
  bool bad = false;
  while (k < NUM_BINS && scan_finite(f, &v, &bad) && v >= 0 && v <= 1) read[k++] = static_cast<float>(v);
  bool more = false;
  if (!bad && k == NUM_BINS) {
    double extra = 0;
    bool extra_bad = false;
    more = scan_finite(f, &extra, &extra_bad) || extra_bad;
  }
  std::fclose(f);
  if (bad || v < 0 || v > 1) {
    damage = std::string(path) + ": level " + std::to_string(k + 1) + " is not a number from 0 to 1";
  } else if (k < NUM_BINS || more) {
    damage = std::string(path) + (more ? ": more than the " : ": only " + std::to_string(k) + " of the ") +
             std::to_string(NUM_BINS) + " room levels";
  }
  if (!damage.empty()) {
    set_background_preset();
    log_line("%s (using preset)\n", damage.c_str());
    return;
  }
  for (int i = 0; i < k; ++i) background.spectrum[i] = read[i];
  log_line("read %s\n", path);
}
