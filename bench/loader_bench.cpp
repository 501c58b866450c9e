// Loading a piece at the score's capacities: 5000 solo onsets and about
// 15000 accompaniment notes (the voice-note table holds 14999). A load
// happens when the user picks a piece, so it must feel immediate.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/piece_events.h"
#include "engine/core/log.h"
#include "engine/score/piece.h"
#include "engine/score/score_model.h"

namespace {

// 4999 solo eighths (5000 onsets with the last note-off) over 625 bars of
// 4/4, and 14998 accompaniment notes in triplet sixteenths over the same
// bars, at 1/4 = 120.
std::string make_piece(const std::string& folder) {
  std::string stem = folder + "/big";
  write_bars_and_tempo(stem, 626);
  write_events(stem + ".solo", 4999, 8, 60);
  write_events(stem + ".acc", 14998, 24, 36);
  return stem;
}

void BM_read_piece_at_capacity(benchmark::State& state) {
  char folder[] = "/tmp/tembrook-bench-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::string stem = make_piece(folder);
  // The load logs a line per beat change and gate; keep them off the figure.
  log_open("/dev/null");
  for (auto _ : state) {
    if (!read_piece(stem.c_str())) {
      state.SkipWithError(score.failure);
      break;
    }
  }
  log_close();
  state.counters["solo_notes"] = score.num_solo;
  state.counters["accomp_notes"] = score.num_accomp_built;
  state.counters["after_reduce"] = score.num_accomp;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_read_piece_at_capacity)->Unit(benchmark::kMillisecond);

}  // namespace
