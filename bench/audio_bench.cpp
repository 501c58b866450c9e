// The soloist's 48-to-8 kHz filter runs in the audio callback on every
// block; decoding the orchestra runs once per piece while the user waits.
// Both report "x_realtime": seconds of audio handled per second.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/audio/downsample.h"
#include "engine/audio/ogg_decode.h"
#include "engine/core/log.h"

namespace {

void BM_filtered_downsample(benchmark::State& state) {
  const int block = static_cast<int>(state.range(0));
  std::vector<int16_t> in(block), out(block / 6 + 8);
  for (int i = 0; i < block; ++i)
    in[i] = static_cast<int16_t>(10000 * std::sin(2 * M_PI * 440 * i / 48000.0));
  DOWNSAMPLER d;
  downsampler_init(&d);
  int n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(filtered_downsample(&d, in.data(), block, n++, out.data()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * block);
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * block / 48000.0,
                         benchmark::Counter::kIsRate);
}
// The frame of the wave-device path and the buffer of the callback path.
BENCHMARK(BM_filtered_downsample)->Arg(1536)->Arg(1024);

constexpr double ORCHESTRA_SECS = 300;

// Five minutes of something orchestra-like (chords with vibrato, swells
// and a little noise), encoded once and kept in the temporary folder.
std::string five_minute_ogg(std::string* why_not) {
  std::string path =
      (std::filesystem::temp_directory_path() / "tembrook-bench-orchestra-300s.ogg").string();
  if (std::filesystem::exists(path) && std::filesystem::file_size(path) > 100000) return path;
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 1;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  if (!sf_format_check(&info)) {
    *why_not = "this libsndfile cannot encode Ogg Vorbis";
    return "";
  }
  std::string temp = path + ".part";
  SNDFILE* f = sf_open(temp.c_str(), SFM_WRITE, &info);
  if (!f) {
    *why_not = std::string("cannot write ") + temp + ": " + sf_strerror(nullptr);
    return "";
  }
  std::mt19937 rng(7);
  std::normal_distribution<float> noise(0, 0.01f);
  const double chord[] = {110, 220, 277.2, 329.6, 440, 659.3};
  std::vector<float> block(48000);
  for (int second = 0; second < ORCHESTRA_SECS; ++second) {
    for (int i = 0; i < 48000; ++i) {
      double t = second + i / 48000.0;
      double swell = 0.5 + 0.5 * std::sin(2 * M_PI * t / 7);
      double x = 0;
      for (int k = 0; k < 6; ++k)
        x += std::sin(2 * M_PI * chord[k] * (1 + 0.1 * (second % 4)) * t +
                      0.02 * std::sin(2 * M_PI * 5.5 * t)) /
             (k + 1);
      block[i] = static_cast<float>(0.2 * swell * x) + noise(rng);
    }
    sf_write_float(f, block.data(), static_cast<sf_count_t>(block.size()));
  }
  sf_close(f);
  std::filesystem::rename(temp, path);
  return path;
}

void BM_decode_five_minute_ogg(benchmark::State& state) {
  std::string why_not;
  std::string ogg = five_minute_ogg(&why_not);
  if (ogg.empty()) {
    state.SkipWithError(("skipped: " + why_not).c_str());
    return;
  }
  std::string raw = ogg + ".raw";
  for (auto _ : state) {
    if (!decode_ogg_to_raw(ogg, raw)) {
      state.SkipWithError("decoding failed");
      break;
    }
  }
  std::filesystem::remove(raw);
  state.counters["x_realtime"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * ORCHESTRA_SECS, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_decode_five_minute_ogg)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
