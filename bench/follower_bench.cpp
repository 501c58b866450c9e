// The score follower on a real take: one dp step (features, kernel,
// forward, gates, readiness and lookback) per repetition, and the offline
// alignment of the whole take. The recorded violin of the corpus's first
// chorale, its notes from the corpus's note list; without the corpus the
// benchmarks say so and do nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_stats.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/listening/alignment.h"
#include "engine/listening/background.h"
#include "engine/listening/feature_registry.h"
#include "engine/listening/features.h"
#include "engine/listening/follower.h"
#include "engine/listening/graph.h"
#include "engine/listening/length_model.h"
#include "engine/listening/listening_init.h"
#include "engine/listening/onset_age.h"
#include "engine/listening/pitch_table.h"
#include "engine/listening/signals.h"
#include "engine/listening/spectrum.h"
#include "engine/listening/state_likelihood.h"
#include "engine/listening/templates.h"
#include "engine/listening/tokens.h"
#include "engine/score/score_model.h"
#include "engine/score/writable_score.h"
#include "tests/support/corpus.h"

namespace {

struct Take {
  std::vector<int16_t> solo;  // 8 kHz
  std::string source;
};

// The piece's violin notes as solo notes, their lengths from the score's
// timing (seconds per whole note 2), and the graph over all of them.
Take& prepared_take() {
  static Take take = [] {
    Take t;
    std::string dir = corpus_dir() + "/bach10/01-AchGottundHerr/";
    std::vector<int> pitches;
    std::vector<double> score_secs;
    for (const NoteRow& row : read_note_rows(dir + "notes.tsv")) {
      if (row.part != "violin") continue;
      pitches.push_back(std::stoi(row.pitch));
      score_secs.push_back(std::stod(row.score_sec));
    }
    if (pitches.empty()) return t;
    t.solo = read_soloist_8k(dir + "violin.flac");
    if (t.solo.empty()) return t;
    t.source = "recorded violin, " + dir;

    log_open("/dev/null");  // the follower's lines would time the terminal
    init_listening();
    settings.accomp_on_speakers = 0;
    score_reset();
    for (size_t i = 0; i < pitches.size(); ++i) {
      SOLO_NOTE& n = writable_score.solo[writable_score.num_solo++];
      n.sounding.num = 1;
      n.sounding.pitch[0] = pitches[i];
      n.sounding.attacked[0] = 1;
      n.meastime = 2;
      double next = i + 1 < pitches.size() ? score_secs[i + 1] : score_secs[i] + 1;
      n.length = static_cast<float>((next - score_secs[i]) / 2);
      n.wholerat = rat_make(static_cast<int>(i), 4);
    }
    compute_length_model(nullptr, 0);
    build_templates();
    set_listening_signals(t.solo.data(), nullptr, static_cast<int64_t>(t.solo.size()));
    set_dp_range(score.solo[0].wholerat, score.solo[score.num_solo - 1].wholerat);
    build_graph(follower.first_note, follower.last_note);
    return t;
  }();
  return take;
}

void BM_DpStep(benchmark::State& state) {
  Take& take = prepared_take();
  if (take.solo.empty()) {
    state.SkipWithError("corpus not found (set TEMBROOK_CORPUS)");
    return;
  }
  const int64_t last = static_cast<int64_t>(take.solo.size()) / FRAME_SAMPLES - 1;
  for (auto _ : state) {
    if (follower.t < 0 || follower.t >= last) init_follower(FOLLOW_MODE::DETECT_TEST);
    auto begin = std::chrono::steady_clock::now();
    int64_t t = ++follower.t;
    token_features(t);
    new_token_likelihoods(accomp_onset_age(t, follower.onsets));
    benchmark::DoNotOptimize(detect_step());
    auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
  }
  state.SetLabel(take.source);
}

void BM_AlignTake(benchmark::State& state) {
  Take& take = prepared_take();
  if (take.solo.empty()) {
    state.SkipWithError("corpus not found (set TEMBROOK_CORPUS)");
    return;
  }
  const double audio_secs = static_cast<double>(take.solo.size()) / ANALYSIS_RATE;
  for (auto _ : state) {
    alignment.num_tokens = static_cast<int64_t>(take.solo.size()) / FRAME_SAMPLES;
    align_forward();
    align_backward();
    align_onsets();
  }
  state.counters["x_real_time"] = benchmark::Counter(
      audio_secs * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(take.source);
}

}  // namespace

BENCHMARK(BM_DpStep)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(2000)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("p99", percentile_99)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlignTake)->Unit(benchmark::kMillisecond);
