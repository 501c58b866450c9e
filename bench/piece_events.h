// The files of the benchmarks' generated pieces.
#pragma once

#include <cstdio>
#include <string>

// `measures` bars of 4/4 (".bar") at one tempo, 1/4 = 120 (".tch").
inline void write_bars_and_tempo(const std::string& stem, int measures) {
  FILE* bar = std::fopen((stem + ".bar").c_str(), "w");
  for (int m = 1; m <= measures; ++m) std::fprintf(bar, "%d 4/4\n", m);
  std::fclose(bar);
  FILE* tch = std::fopen((stem + ".tch").c_str(), "w");
  std::fprintf(tch, "0/1\t1/4 = 120\n");
  std::fclose(tch);
}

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
