// A paced rehearsal on the file device, run as a sound card would run it:
// the demo piece's recorded soloist played into the live path, the orchestra
// following. Reports the slowest callback and the time from each solo onset
// entered into prediction to rate control acting on the target it led to
// (median and 99th percentile), at two device buffer sizes. One iteration is
// one rehearsal of about 24 s, in real time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/engine_init.h"
#include "app/piece_load.h"
#include "engine/audio/audio_state.h"
#include "engine/audio/ogg_decode.h"
#include "engine/audio/orchestra_source.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/core/paths.h"
#include "engine/measure/statistics.h"
#include "engine/performance/device_callback.h"
#include "engine/performance/live_performance.h"
#include "engine/performance/performance_state.h"
#include "engine/prediction/prediction.h"
#include "engine/score/score_model.h"
#include "platform/audio/file_device.h"

namespace fs = std::filesystem;

namespace {

const std::string DEMO = TEMBROOK_SOURCE_DIR "/data/demo/";

// A data root of its own with the demo piece in it, its orchestra decoded.
bool install_demo(std::string* error) {
  const fs::path root = fs::temp_directory_path() / ("tembrook-rehearsal-bench-" + std::to_string(getpid()));
  const fs::path piece = root / "scores" / "demo";
  std::error_code failed;
  fs::create_directories(piece, failed);
  for (const auto& entry : fs::directory_iterator(DEMO, failed))
    if (entry.path().filename().string().rfind("demo.", 0) == 0)
      fs::copy_file(entry.path(), piece / entry.path().filename(), fs::copy_options::overwrite_existing, failed);
  if (failed) {
    *error = "couldn't copy the demo piece: " + failed.message();
    return false;
  }
  setenv("TEMBROOK_DATA", root.c_str(), 1);
  paths_reset();
  if (!engine_init()) {
    *error = "couldn't initialise the engine in " + root.string();
    return false;
  }
  if (!decode_orchestra((piece / "demo").string())) {
    *error = "couldn't decode the demo's orchestra";
    return false;
  }
  PIECE_LOAD load;
  load.folder = piece.string() + "/";
  load.tag = "demo";
  load.player = "default";
  load.listening = load.prediction = load.orchestra = true;
  return load_piece(load, error);
}

void BM_PacedRehearsal(benchmark::State& state) {
  static std::string error;
  static const bool ready = install_demo(&error);
  if (!ready) {
    state.SkipWithError(error.c_str());
    return;
  }
  const RAT start = score.solo[0].wholerat;
  const RAT end = score.accomp[score.num_accomp - 1].wholerat;
  build_trees_in_range(start, end);
  vocoder_init();
  static ORCHESTRA_SOURCE source;
  source = orchestra_source_of(audio.orchestra);
  vocoder_set_source(&source);

  std::vector<double> slowest_ms, onset_to_rate_ms;
  int64_t late = 0;
  for (auto _ : state) {
    FILE_DEVICE_SETTINGS settings;
    settings.soloist = DEMO + "solo.ogg";
    settings.paced = true;
    settings.buffer_samples = static_cast<int>(state.range(0));
    static FILE_DEVICE device;
    file_device_init(&device, settings);
    PERFORMANCE_REQUEST request;
    request.start_pos = start;
    request.end_pos = end;
    request.device = &device.ops;
    if (!begin_live_performance(request)) {
      state.SkipWithError("the file device could not be prepared");
      break;
    }
    finish_performance(false, nullptr);
    file_device_close(&device);
    slowest_ms.push_back(performance.callback.max_callback_ns.load() * 1e-6);
    for (int32_t i = 0; i < performance.onset_to_rate_count.load(); ++i)
      onset_to_rate_ms.push_back(performance.onset_to_rate_ns[i] * 1e-6);
    late += device.late_buffers.load();
  }
  state.counters["slowest_callback_ms"] = percentile(slowest_ms, 1.0);
  state.counters["onset_to_rate_p50_ms"] = percentile(onset_to_rate_ms, 0.5);
  state.counters["onset_to_rate_p99_ms"] = percentile(onset_to_rate_ms, 0.99);
  state.counters["onsets"] = static_cast<double>(onset_to_rate_ms.size());
  state.counters["late_buffers"] = static_cast<double>(late);
}

}  // namespace

BENCHMARK(BM_PacedRehearsal)->Arg(1024)->Arg(256)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
