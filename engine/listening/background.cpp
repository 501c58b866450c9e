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
  for (int k = 0; k < NUM_BINS; ++k) {
    float v;
    if (std::fscanf(f, "%f", &v) != 1) break;
    background.spectrum[k] = v;
  }
  std::fclose(f);
  log_line("read %s\n", path);
}

