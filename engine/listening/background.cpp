#include "engine/listening/background.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/read_file.h"

BACKGROUND_MODEL background;

void set_background_preset() {
  for (int k = 0; k < NUM_BINS; ++k)
    background.spectrum[k] = 0.5f / NUM_BINS + (k < 40 ? 0.0125f : 0.0f);
}

void load_background(const char* path) {
  FILE* f = open_to_read(path, "r");
  if (!f) {
    log_line("couldn't open %s (using preset)\n", path);
    return;
  }
  // A level that is not a number from 0 up would silence the soloist's
  // every note: the whole file is refused for the preset.
  float read[NUM_BINS];
  int k = 0;
  double v = 0;
  bool bad = false;
  while (k < NUM_BINS && scan_finite(f, &v, &bad) && v >= 0) read[k++] = static_cast<float>(v);
  std::fclose(f);
  if (bad || v < 0) {
    log_line("%s: level %d is not a number from 0 up (using preset)\n", path, k + 1);
    return;
  }
  for (int i = 0; i < k; ++i) background.spectrum[i] = read[i];
  log_line("read %s\n", path);
}

