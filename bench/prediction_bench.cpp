// The timing model's two costs, on pieces of 500 to 4000 events: building a
// piece's network with its clique trees when the piece is opened (bar: under
// 1 s for 2000 events; the fitted growth is printed as BigO), and one
// observation with its recalculation during a performance (bar: 99th
// percentile at most 2 ms), timed in the thread's CPU time: the machine may
// be shared. TEMBROOK_BENCH_PIECE (a piece path, folder and tag) adds the
// build of a real piece.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/piece_events.h"
#include "engine/core/log.h"
#include "engine/measure/statistics.h"
#include "engine/prediction/belief_network.h"
#include "engine/prediction/belief_state.h"
#include "engine/prediction/network_build.h"
#include "engine/prediction/prediction.h"
#include "engine/linalg/qf_ops.h"
#include "engine/prediction/trained_model.h"
#include "engine/score/piece.h"
#include "engine/score/score_model.h"

namespace {

// events - 1 solo eighths (events onsets with the closing rest) and
// accompaniment quarters under them, in 4/4 at 1/4 = 120: `events` backbone
// events, one phrase.
std::string make_piece(int events) {
  static std::map<int, std::string> stems;
  std::string& stem = stems[events];
  if (!stem.empty()) return stem;
  char folder[] = "/tmp/tembrook-bench-XXXXXX";
  if (!mkdtemp(folder)) return "";
  stem = std::string(folder) + "/chain";
  write_bars_and_tempo(stem, events / 8 + 1);
  write_events(stem + ".solo", events - 1, 8, 60);
  write_events(stem + ".acc", events / 2 - 1, 4, 36);
  return stem;
}

double thread_cpu_micros() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e6 + t.tv_nsec * 1e-3;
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

// `train` (when given) fills the trained model after the piece is read.
void build_bench(benchmark::State& state, const std::string& stem, void (*train)() = nullptr) {
  if (!load(stem, state)) return;
  if (train) train();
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
  state.counters["trained_laws"] = belief_network.trained.count();
  log_close();
}

void BM_build_network(benchmark::State& state) {
  build_bench(state, make_piece(static_cast<int>(state.range(0))));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_build_network)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)
    ->Complexity();

// The same once the player has rehearsed: a trained law for every trainable
// node, looked up by its tag.
void train_every_node() {
  if (!add_composite_graph_xchg(belief_network.trained)) return;
  TRAINED_MODEL& trained = belief_network.trained;
  for (BELIEF_NODE* n : belief_network.whole.node)
    if (n->trainable && n->distribution) {
      trained.tag.push_back(n->tag);
      trained.law.push_back(QFcopy_heap(*n->distribution));
    }
}

void BM_build_network_trained(benchmark::State& state) {
  build_bench(state, make_piece(static_cast<int>(state.range(0))), train_every_node);
  state.SetComplexityN(state.range(0));
  belief_network.trained = TRAINED_MODEL{};
}
BENCHMARK(BM_build_network_trained)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)
    ->Complexity();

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
// each iteration enters the next solo onset, and the accompaniment note
// played with it, each with the recalculation of the next accompaniment note,
// as the recording thread and the playback do; the prior is recalled when the
// piece runs out. Each observation is timed on its own.
void BM_observe_solo_and_recalc(benchmark::State& state) {
  if (!load(make_piece(static_cast<int>(state.range(0))), state) || !build_everything()) return;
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
    const float secs = 1.0f + 2.2f * score.solo[s].time;
    while (a < score.num_accomp && rat_cmp(score.accomp[a].wholerat, score.solo[s].wholerat) < 0) ++a;
    double start = thread_cpu_micros();
    enter_and_recalc(belief_network.solo_node[s].obs, secs, a, score.num_accomp - 1);
    micros.push_back(thread_cpu_micros() - start);
    if (a < score.num_accomp && rat_cmp(score.accomp[a].wholerat, score.solo[s].wholerat) == 0) {
      ++a;
      start = thread_cpu_micros();
      enter_and_recalc(belief_network.accomp_node[a - 1].obs, secs + 0.01f, a, score.num_accomp - 1);
      micros.push_back(thread_cpu_micros() - start);
    }
    ++s;
  }
  state.counters["median_us"] = percentile(micros, 0.5);
  state.counters["p99_us"] = percentile(micros, 0.99);
  state.counters["max_us"] = percentile(micros, 1.0);
  log_close();
}
BENCHMARK(BM_observe_solo_and_recalc)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace
