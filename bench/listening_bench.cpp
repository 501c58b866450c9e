// One follower token's listening work (and, below, one attack's placement): token_features, then the frame
// likelihood of every successor state of 250 hypotheses (the decoder's
// kernel), on a recorded violin piece when the corpus is present, else on
// a rendered melody. Each repetition is one token: the median and the 99th
// percentile over tokens are the figures to hold against the 32 ms budget.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench/bench_stats.h"
#include "engine/listening/attack.h"
#include "engine/listening/background.h"
#include "engine/listening/feature_registry.h"
#include "engine/listening/features.h"
#include "engine/listening/graph.h"
#include "engine/listening/length_model.h"
#include "engine/listening/likelihood.h"
#include "engine/listening/listening_init.h"
#include "engine/listening/pitch_table.h"
#include "engine/listening/signals.h"
#include "engine/listening/spectrum.h"
#include "engine/listening/templates.h"
#include "engine/listening/tokens.h"
#include "engine/score/score_model.h"
#include "engine/score/writable_score.h"
#include "tests/support/corpus.h"

namespace {

constexpr int kHypotheses = 250;

struct Piece {
  std::vector<int16_t> solo;
  std::vector<int> pitches;
  std::vector<double> onsets;  // seconds
  std::string source;
};

Piece make_bench_piece() {
  Piece p;
  std::string dir = corpus_dir() + "/bach10/01-AchGottundHerr/";
  for (const NoteRow& row : read_note_rows(dir + "notes.tsv")) {
    if (row.part != "violin") continue;
    p.pitches.push_back(std::stoi(row.pitch));
    // The tapped onset stands in where the annotation has none.
    p.onsets.push_back(
        std::stod(row.audio_sec_gt.empty() ? row.audio_sec_tapped : row.audio_sec_gt));
  }
  if (!p.pitches.empty()) p.solo = read_at_8k(dir + "violin.flac");
  if (!p.solo.empty()) {
    p.source = "recorded violin, " + dir;
    return p;
  }
  // No corpus: a rendered melody of half-second notes with five harmonics.
  p = Piece{};
  p.source = "rendered melody";
  for (int i = 0; i < 60; ++i) {
    p.pitches.push_back(60 + (i * 7) % 19);
    p.onsets.push_back(0.5 * i);
  }
  p.solo.resize(8000 * 31);
  for (size_t n = 0; n < p.solo.size(); ++n) {
    size_t i = std::min<size_t>(n / 4000, p.pitches.size() - 1);
    double hz = 440 * std::pow(2.0, (p.pitches[i] - 69) / 12.0), v = 0;
    for (int j = 1; j <= 5; ++j) v += 4000.0 / j * std::sin(2 * M_PI * j * hz * n / 8000.0);
    p.solo[n] = static_cast<int16_t>(v);
  }
  return p;
}

void BM_ListeningToken(benchmark::State& state) {
  static Piece piece = make_bench_piece();
  static bool ready = false;
  if (!ready) {
    init_listening();
    score_reset();
    for (size_t i = 0; i < piece.pitches.size(); ++i) {
      SOLO_NOTE& n = writable_score.solo[writable_score.num_solo++];
      n.sounding.num = 1;
      n.sounding.pitch[0] = piece.pitches[i];
      n.sounding.attacked[0] = 1;
      double next = i + 1 < piece.onsets.size() ? piece.onsets[i + 1] : piece.onsets[i] + 1;
      n.meastime = 2;
      n.length = static_cast<float>((next - piece.onsets[i]) / 2);
    }
    compute_length_model(nullptr, 0);
    build_templates();
    build_graph(0, score.num_solo - 1);
    set_listening_signals(piece.solo.data(), piece.solo.data(), piece.solo.size());
    ready = true;
  }
  static int64_t token = 0;
  const int64_t last_token = static_cast<int64_t>(piece.solo.size() / FRAME_SAMPLES) - 2;
  for (auto _ : state) {
    if (++token > last_token) token = 1;
    // The hypotheses sit on the states around the note being played.
    double secs = frames_to_secs(token);
    int note = 0;
    while (note + 1 < score.num_solo && piece.onsets[note + 1] <= secs) ++note;
    int32_t first_state = 0;
    while (first_state < graph.num_states && graph_state(first_state).note < note - 1)
      ++first_state;

    auto begin = std::chrono::steady_clock::now();
    token_features(token);
    double total = 0;
    for (int h = 0; h < kHypotheses; ++h) {
      const gnode& s = graph_state((first_state + h) % graph.num_states);
      for (int a = 0; a < s.num_next; ++a) {
        const gnode& v = graph_state(s.next[a].state);
        total += s.next[a].prob * frame_likelihood(v.position, v.note, nullptr, v.kind, v.pitch,
                                                   v.prev_pitch, nullptr, 100.0f);
      }
    }
    auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(total);
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
  }
  state.SetLabel(piece.source);
}

// Placing one decided note's attack where its pitch speaks, with the whole
// look-ahead heard (its most work): once per note, in the follower's step.
void BM_AttackPlacement(benchmark::State& state) {
  static Piece piece = make_bench_piece();
  set_listening_signals(piece.solo.data(), nullptr, static_cast<int64_t>(piece.solo.size()));
  size_t note = 0;
  for (auto _ : state) {
    note = note + 1 < piece.onsets.size() ? note + 1 : 1;
    auto begin = std::chrono::steady_clock::now();
    double secs = refine_attack_secs(piece.onsets[note] - 0.03, piece.onsets[note] + 1, piece.pitches[note],
                                     piece.pitches[note - 1]);
    auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(secs);
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
  }
  state.SetLabel(piece.source);
}

}  // namespace

BENCHMARK(BM_AttackPlacement)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(500)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("p99", percentile_99)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_ListeningToken)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(2000)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("p99", percentile_99)
    ->Unit(benchmark::kMicrosecond);
