// Our vocoder against Rubber Band on 60 s of real accompaniment, stretched
// at rates 0.8, 1.0 and 1.25: speed as a real-time factor (output seconds per
// second of processing) and quality as the log-spectral distance of the
// output to the original (dB, 4096-point frames to 16 kHz), frame-aligned by the known rate after the best
// constant latency is found. Writes every output to /tmp to listen to.
#include <benchmark/benchmark.h>
#include <rubberband/RubberBandStretcher.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "bench/corpus_audio.h"
#include "bench/measured_plans.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/audio/real_fft.h"
#include "engine/audio/stretch_render.h"

namespace {

constexpr double SR = 48000;

// Wall time and processor time of a run: the machine is shared, so the
// processor time is the fairer measure of what each stretcher costs.
struct Took {
  double wall = 0, cpu = 0;
};

class Stopwatch {
 public:
  Stopwatch() : wall_(std::chrono::steady_clock::now()), cpu_(cpu_now()) {}
  Took took() const {
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count(), cpu_now() - cpu_};
  }

 private:
  static double cpu_now() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
  }
  std::chrono::steady_clock::time_point wall_;
  double cpu_;
};

std::vector<float> as_floats(const std::vector<int16_t>& s) {
  std::vector<float> f(s.size());
  for (size_t i = 0; i < s.size(); ++i) f[i] = s[i] / 32768.0f;  // full scale 1, as Rubber Band expects
  return f;
}

void write_wav(const std::string& path, const std::vector<float>& x) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(SR);
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return;
  sf_writef_float(f, x.data(), static_cast<sf_count_t>(x.size()));
  sf_close(f);
}

// ---- the stretchers: each returns the output (full scale 1) and its processing seconds

Took ours(const std::vector<int16_t>& in, float rate, std::vector<float>* out) {
  ORCHESTRA_SOURCE source;
  source.samples = in.data();
  source.num_samples = static_cast<int64_t>(in.size());
  source.num_hops = static_cast<int32_t>(in.size() / 1024);
  out->clear();
  out->reserve(static_cast<size_t>(in.size() / rate) + 4096);
  vocoder_init();
  HOP_SINK sink{out, [](void* o, const int16_t* hop, int n) {
                  auto* v = static_cast<std::vector<float>*>(o);
                  for (int i = 0; i < n; ++i) v->push_back(hop[i] / 32768.0f / 0.75f);  // undo the 0.75 level
                }};
  const Stopwatch watch;
  render_stretched(source, rate, 440, 0, sink);
  return watch.took();
}

Took rubberband(const std::vector<float>& in, float rate, bool finer, std::vector<float>* out) {
  using RubberBand::RubberBandStretcher;
  const int options = RubberBandStretcher::OptionProcessRealTime |
                      (finer ? RubberBandStretcher::OptionEngineFiner : RubberBandStretcher::OptionEngineFaster);
  constexpr size_t BLOCK = 1024;
  RubberBandStretcher rb(static_cast<size_t>(SR), 1, options, 1.0 / rate, 1.0);
  rb.setMaxProcessSize(BLOCK);
  out->clear();
  out->reserve(static_cast<size_t>(in.size() / rate) + 8192);
  std::vector<float> got(BLOCK * 8);
  const Stopwatch watch;
  for (size_t pos = 0; pos < in.size(); pos += BLOCK) {
    const size_t n = std::min(BLOCK, in.size() - pos);
    const float* block = in.data() + pos;
    rb.process(&block, n, pos + n >= in.size());
    for (int avail; (avail = rb.available()) > 0;) {
      float* dst = got.data();
      const size_t take = rb.retrieve(&dst, std::min<size_t>(static_cast<size_t>(avail), got.size()));
      out->insert(out->end(), got.begin(), got.begin() + static_cast<long>(take));
    }
  }
  return watch.took();
}

// ---- quality

struct Spectrum {
  std::vector<float> windowed = std::vector<float>(FFT_SIZE), re = std::vector<float>(FFT_BINS),
                     im = std::vector<float>(FFT_BINS);
  std::vector<double> power_db = std::vector<double>(FFT_BINS);
  // Power in dB of the Hann-windowed frame starting at `start` (zeros outside);
  // false when the frame is nearly silent (below -50 dB of full scale RMS).
  bool at(const std::vector<float>& x, long start) {
    double energy = 0;
    for (int j = 0; j < FFT_SIZE; ++j) {
      const long i = start + j;
      const float v = (i >= 0 && i < static_cast<long>(x.size())) ? x[static_cast<size_t>(i)] : 0.0f;
      windowed[j] = v * vocoder.window[j];
      energy += double(v) * v;
    }
    if (energy / FFT_SIZE < 1e-5) return false;
    real_fft_forward(windowed.data(), re.data(), im.data());
    for (int k = 0; k < FFT_BINS; ++k) power_db[k] = 10 * std::log10(double(re[k]) * re[k] + double(im[k]) * im[k] + 1e-6);
    return true;
  }
};

// Bins up to 16 kHz, where the recording has its content.
constexpr int LSD_BINS = 1365;

// Mean over frames of the RMS difference in dB between output frame m and the
// original at (output time - lag) x rate; every `step`-th frame.
double lsd_db(const std::vector<float>& ref, const std::vector<float>& out, double rate, double lag_secs, int step) {
  Spectrum a, b;
  double total = 0;
  int frames = 0;
  for (long start = 0; start + FFT_SIZE < static_cast<long>(out.size()); start += 1024L * step) {
    const double centre = (start + FFT_SIZE / 2) / SR;
    const long ref_start = std::lround(((centre - lag_secs) * rate) * SR) - FFT_SIZE / 2;
    if (ref_start < 0 || ref_start + FFT_SIZE > static_cast<long>(ref.size())) continue;
    if (!b.at(ref, ref_start) || !a.at(out, start)) continue;
    double sum = 0;
    for (int k = 1; k <= LSD_BINS; ++k) {
      const double d = a.power_db[k] - b.power_db[k];
      sum += d * d;
    }
    total += std::sqrt(sum / LSD_BINS);
    ++frames;
  }
  return frames ? total / frames : NAN;
}

// The constant latency that aligns best, searched from -0.1 to 0.4 s.
double best_lag(const std::vector<float>& ref, const std::vector<float>& out, double rate) {
  double best = 0, best_d = 1e9;
  for (double lag = -0.1; lag <= 0.4; lag += 0.004) {
    const double d = lsd_db(ref, out, rate, lag, 8);
    if (d < best_d) best_d = d, best = lag;
  }
  return best;
}

struct Material {
  std::vector<int16_t> samples;
  std::vector<float> floats;
};

const Material& material() {
  static Material m = [] {
    Material made;
    made.samples = corpus_accompaniment(60);
    made.floats = as_floats(made.samples);
    return made;
  }();
  return m;
}

enum Stretcher { OURS, RB_FASTER, RB_FINER };
const char* const stretcher_names[] = {"tembrook", "rubberband_faster", "rubberband_finer"};

void BM_Stretch(benchmark::State& state, Stretcher who, float rate) {
  const Material& m = material();
  std::vector<float> out;
  Took took;
  for (auto _ : state) {
    took = who == OURS ? ours(m.samples, rate, &out) : rubberband(m.floats, rate, who == RB_FINER, &out);
    state.SetIterationTime(took.wall);
  }
  const double out_secs = out.size() / SR;
  const double lag = best_lag(m.floats, out, rate);
  state.counters["rt_factor"] = out_secs / took.wall;
  state.counters["rt_factor_cpu"] = out_secs / took.cpu;
  state.counters["lsd_dB"] = lsd_db(m.floats, out, rate, lag, 1);
  state.counters["lag_ms"] = lag * 1000;
  state.counters["out_s"] = out_secs;
  char path[128];
  std::snprintf(path, sizeof path, "/tmp/stretch_%s_%.2f.wav", stretcher_names[who], rate);
  write_wav(path, out);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (material().samples.size() < 60 * 48000) {
    std::fprintf(stderr, "skipped: needs 60 s of accomp.flac from the corpus at %s (set TEMBROOK_CORPUS)\n",
                 corpus_dir().c_str());
    return 0;
  }
  plan_transforms_as_a_run_does();
  vocoder_init();  // planned at start-up, not in the timings
  for (float rate : {0.8f, 1.0f, 1.25f})
    for (Stretcher who : {OURS, RB_FASTER, RB_FINER}) {
      char name[64];
      std::snprintf(name, sizeof name, "stretch/%s/%.2f", stretcher_names[who], rate);
      benchmark::RegisterBenchmark(name, BM_Stretch, who, rate)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
