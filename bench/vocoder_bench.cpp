// One vocoder hop as a performance runs it: the tick with the gain and hold
// rules, detection and a new rate every few hops, on real accompaniment audio
// (a synthetic chord when the corpus is absent), its attacks kept whole at
// the accompaniment's note times. Target: median 0.1 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/corpus_audio.h"
#include "bench/measured_plans.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/audio/rate_control.h"
#include "engine/core/log.h"
#include "engine/core/log_ring.h"
#include "engine/score/score_model.h"
#include "engine/score/tempo.h"
#include "engine/score/writable_score.h"

namespace {

struct Material {
  std::vector<int16_t> samples;
  std::vector<float> attacks;  // the accompaniment's note times
  ORCHESTRA_SOURCE source;
};

// An accompaniment note every 0.5 s of the recording.
int num_notes(const std::vector<int16_t>& samples) { return static_cast<int>(samples.size() / 48000.0 * 2) - 2; }
float note_secs(int i) { return 0.5f * (i + 1); }

const Material& material() {
  static Material m = [] {
    Material made;
    made.samples = corpus_accompaniment(60);
    if (made.samples.empty()) {
      std::fprintf(stderr, "corpus absent: timing a synthetic chord instead\n");
      made.samples.resize(60 * 48000);
      for (size_t i = 0; i < made.samples.size(); ++i) {
        const double t = i / 48000.0;
        made.samples[i] = static_cast<int16_t>(4000 * (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 277.2 * t) +
                                                       std::sin(2 * M_PI * 329.6 * t)));
      }
    }
    made.source.samples = made.samples.data();
    made.source.num_samples = static_cast<int64_t>(made.samples.size());
    made.source.num_hops = static_cast<int32_t>(made.samples.size() / 1024);
    for (int i = 0; i < num_notes(made.samples); ++i) made.attacks.push_back(note_secs(i));
    made.source.attack_secs = made.attacks.data();
    made.source.num_attacks = static_cast<int32_t>(made.attacks.size());
    return made;
  }();
  return m;
}

// Where the benchmark's performance stands, as a performance would say.
PLAY_POSITION at;

// The notes above, none waiting.
void set_up_performance(PERFORMANCE_MODE mode) {
  log_open("/dev/null");
  rt_log_drain();  // as the playback thread would, between hops
  score_reset();
  const int notes = num_notes(material().samples);
  writable_score.num_accomp = notes;
  for (int i = 0; i < notes; ++i) {
    writable_score.accomp[i].wholerat = rat_make(i, 4);
    writable_score.accomp[i].orchestra_time = note_secs(i);
    std::snprintf(writable_score.accomp[i].name, sizeof writable_score.accomp[i].name, "atm_%d", i);
  }
  writable_score.num_solo = 1;
  writable_score.solo[0].sounding.num = 1;
  rate_control_reset();
  tempo_list_set(rat_make(0, 1), 2.0f, rat_make(1, 4), 120, 0);
  plan_transforms_as_a_run_does();
  vocoder_init();
  vocoder_reset();
  vocoder_set_source(&material().source);
  set_accomp_range(rat_make(0, 1), rat_make(notes, 4));
  start_playback(mode, 0);
  at = PLAY_POSITION{rate_control.first_accomp, 1};  // the soloist has begun
}

void BM_HopWithRateControl(benchmark::State& state) {
  const float rate = static_cast<float>(state.range(0)) / 100;
  set_up_performance(LIVE_MODE);
  vocoder.rate = rate;
  // Untimed hops first: the first benchmark of a run otherwise pays for a
  // cold start the others do not (about 10 % here).
  for (int warm = 0; warm < 200; ++warm) {
    const TICK tick = playback_tick(at);
    if (tick.played_accomp >= 0) at.cur_accomp = tick.played_accomp + 1;
  }
  int hop = 0;
  for (auto _ : state) {
    const TICK tick = playback_tick(at);
    if (tick.played_accomp >= 0) at.cur_accomp = tick.played_accomp + 1;
    if (++hop % 5 == 0 && at.cur_accomp <= rate_control.last_accomp) {
      // A prediction that keeps the rate where it is.
      const ACCOMP_NOTE& next = score.accomp[at.cur_accomp];
      set_rate(at, output_time() + (next.orchestra_time - vocoder.orchestra_time) / rate);
    }
    if (at.cur_accomp > rate_control.last_accomp - 4) {
      state.PauseTiming();
      set_up_performance(LIVE_MODE);
      vocoder.rate = rate;
      state.ResumeTiming();
    }
  }
  log_close();
}

}  // namespace

// Rates in hundredths: the phase-locked rule at 0.8, 1.0 and 1.25, the plain
// rule at 0.2.
BENCHMARK(BM_HopWithRateControl)
    ->Arg(100)->Arg(80)->Arg(125)->Arg(20)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
