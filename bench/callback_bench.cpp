// One performance callback: a 1024-sample block captured to 8 kHz and one
// hop of the orchestra rendered and level-checked, at several device
// buffer sizes (regrouping must cost nothing that matters).
#include <benchmark/benchmark.h>

#include "bench/measured_plans.h"

#include <cmath>
#include <random>
#include <vector>

#include "engine/audio/audio_state.h"
#include "engine/audio/hop_routing.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/audio/rate_control.h"
#include "engine/performance/device_callback.h"
#include "engine/performance/performance_state.h"
#include "engine/score/score_model.h"
#include "engine/score/writable_score.h"

namespace {

void BM_DeviceBuffer(benchmark::State& state) {
  const int buffer = static_cast<int>(state.range(0));
  // Noise as the orchestra, long enough never to run out.
  std::vector<int16_t> orchestra(600 * DEVICE_RATE);
  std::mt19937 random(3);
  std::uniform_int_distribution<int> value(-3000, 3000);
  for (auto& s : orchestra) s = static_cast<int16_t>(value(random));
  ORCHESTRA_SOURCE source;
  source.samples = orchestra.data();
  source.num_samples = static_cast<int64_t>(orchestra.size());
  source.num_hops = static_cast<int32_t>(orchestra.size() / VOCODER_HOP);

  plan_transforms_as_a_run_does();
  vocoder_init();
  performance_reset();
  rate_control_reset();
  rate_control.mode = PHASE_VOCODER_MODE;  // plays freely, at a rate that stretches
  rate_control.last_accomp = 0;
  writable_score.accomp[0].orchestra_time = 1e6f;
  vocoder_reset();
  vocoder.rate = 0.9f;
  vocoder_set_source(&source);
  vocoder_set_sink(HOP_SINK{});
  hop_routing.mix = MIX_MODE{};
  downsampler_init(&audio.solo_downsampler);
  callback_device_reset(true);

  std::vector<int16_t> mic(buffer);
  for (int i = 0; i < buffer; ++i) mic[i] = static_cast<int16_t>(3000 * std::sin(0.05 * i));
  std::vector<float> left(buffer), right(buffer);
  int64_t samples = 0;
  for (auto _ : state) {
    // Start again before the recording buffer fills.
    if (performance.captured_8k.load() > RECORDING_SAMPLES - 8192) callback_device_reset(true);
    device_process(mic.data(), left.data(), right.data(), buffer);
    samples += buffer;
    benchmark::DoNotOptimize(left.data());
  }
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(samples) / DEVICE_RATE, benchmark::Counter::kIsRate);
  vocoder_set_source(nullptr);
}

}  // namespace

BENCHMARK(BM_DeviceBuffer)->Arg(256)->Arg(1024)->Arg(4096);
