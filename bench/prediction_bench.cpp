// The timing model's two costs: building a piece's network with its clique
// trees when the piece is opened (bar: under 1 s for 2000 events), and one
// observation with its recalculation during a performance (bar: 99th
// percentile at most 2 ms). TEMBROOK_BENCH_PIECE (a piece path, folder and
// tag) adds the build of a real piece.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/piece_events.h"
#include "engine/core/log.h"
#include "engine/measure/statistics.h"
#include "engine/prediction/belief_network.h"
#include "engine/prediction/belief_state.h"
#include "engine/prediction/network_build.h"
#include "engine/prediction/prediction.h"
#include "engine/score/piece.h"
#include "engine/score/score_model.h"

namespace {

// 1999 solo eighths (2000 onsets with the closing rest) and accompaniment
// quarters under them, in 4/4 at 1/4 = 120: 2000 backbone events, one phrase.
std::string make_piece() {
  static std::string stem;
  if (!stem.empty()) return stem;
  char folder[] = "/tmp/tembrook-bench-XXXXXX";
  if (!mkdtemp(folder)) return "";
  stem = std::string(folder) + "/chain";
  write_bars_and_tempo(stem, 251);
  write_events(stem + ".solo", 1999, 8, 60);
  write_events(stem + ".acc", 999, 4, 36);
  return stem;
}

bool build_everything() {
  if (!add_composite_graph_xchg(belief_network.trained)) return false;
  build_trees_in_range(RAT{-100000, 1}, RAT{100000, 1});
  return true;
}

bool load(const std::string& stem, benchmark::State& state) {
  log_open("/dev/null");  // a line per phrase and tempo setting; keep them off the figure
  if (stem.empty() || !read_piece(stem.c_str())) {
    state.SkipWithError("the piece did not load");
    return false;
  }
  return true;
}

void build_bench(benchmark::State& state, const std::string& stem) {
  if (!load(stem, state)) return;
  for (auto _ : state) {
    if (!build_everything()) {
      state.SkipWithError("the network could not be built");
      break;
    }
  }
  int cliques = 0;
  for (int c = 0; c < belief_network.num_components; ++c)
    cliques += static_cast<int>(belief_network.component[c].cliques.size());
  state.counters["events"] = belief_network.backbone.num;
  state.counters["nodes"] = static_cast<double>(belief_network.whole.node.size());
  state.counters["cliques"] = cliques;
  log_close();
}

void BM_build_network_2000_events(benchmark::State& state) { build_bench(state, make_piece()); }
BENCHMARK(BM_build_network_2000_events)->Unit(benchmark::kMillisecond);

void BM_build_network_real_piece(benchmark::State& state) {
  const char* piece = std::getenv("TEMBROOK_BENCH_PIECE");
  if (!piece) {
    state.SkipWithError("set TEMBROOK_BENCH_PIECE to a piece path to measure a real piece");
    return;
  }
  build_bench(state, piece);
}
BENCHMARK(BM_build_network_real_piece)->Unit(benchmark::kMillisecond);

// A performance of the synthetic piece at a steady 2.2 s per whole note:
// each iteration enters the next solo onset and recalculates the next
// accompaniment note, as the recording thread does; the prior is recalled
// when the piece runs out.
void BM_observe_solo_and_recalc(benchmark::State& state) {
  if (!load(make_piece(), state) || !build_everything()) return;
  recall_all_belief_states();
  std::vector<double> micros;
  micros.reserve(1 << 20);
  int s = 0, a = 0;
  for (auto _ : state) {
    if (s == score.num_solo) {
      state.PauseTiming();
      recall_all_belief_states();
      s = a = 0;
      state.ResumeTiming();
    }
    while (a < score.num_accomp && rat_cmp(score.accomp[a].wholerat, score.solo[s].wholerat) <= 0) ++a;
    auto start = std::chrono::steady_clock::now();
    enter_and_recalc(score.solo[s].obs_node, 1.0f + 2.2f * score.solo[s].time, a, score.num_accomp - 1);
    auto end = std::chrono::steady_clock::now();
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    ++s;
  }
  state.counters["median_us"] = percentile(micros, 0.5);
  state.counters["p99_us"] = percentile(micros, 0.99);
  state.counters["max_us"] = percentile(micros, 1.0);
  log_close();
}
BENCHMARK(BM_observe_solo_and_recalc)->Unit(benchmark::kMicrosecond);

}  // namespace
