// Event files for the benchmarks' generated pieces.
#pragma once

#include <cstdio>
#include <string>

// `notes` notes in a row, each 1/step_den of a whole long, their pitches
// wandering up from pitch_base.
inline void write_events(const std::string& path, int notes, int step_den, int pitch_base) {
  FILE* f = std::fopen(path.c_str(), "w");
  for (int i = 0; i < notes; ++i) {
    int pitch = pitch_base + (i * 7) % 24;
    std::fprintf(f, "e %d/%d 90 %d 80\n", i, step_den, pitch);
    std::fprintf(f, "e %d/%d 80 %d 0\n", i + 1, step_den, pitch);
  }
  std::fclose(f);
}
