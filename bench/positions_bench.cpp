// Position texts are written for every note of every parse file and log
// line; they must stay cheap on a long piece.
#include <benchmark/benchmark.h>

#include "engine/score/positions.h"
#include "engine/score/score_model.h"
#include "engine/score/writable_score.h"

namespace {

void setup_measures(int count) {
  score_reset();
  RAT start{0, 1};
  for (int i = 1; i <= count + 1; ++i) {
    writable_score.measure[i].start = start;
    writable_score.measure[i].start_time = rat_to_float(start);
    writable_score.measure[i].length = RAT{3, 4};
    writable_score.measure[i].number = i;
    start = rat_add(start, RAT{3, 4});
  }
  writable_score.num_measures = count;
}

void BM_pos_string_late_in_piece(benchmark::State& state) {
  setup_measures(1500);
  RAT position = rat_add(score.measure[1400].start, RAT{1, 8});
  for (auto _ : state) benchmark::DoNotOptimize(pos_string(position));
}
BENCHMARK(BM_pos_string_late_in_piece);

}  // namespace
