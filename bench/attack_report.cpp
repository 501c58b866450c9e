// attack_report LIST: how stretched recordings keep the attacks of their
// notes, against the original, side by side (the measuring half of
// bench/attack-sharpness).
//
// LIST has one line per stretched recording:
//   LABEL RATE ORIGINAL ONSETS OUTPUT
// ORIGINAL and OUTPUT are audio files libsndfile reads (48 kHz, mixed to
// mono), ONSETS a text file of note times in seconds of ORIGINAL (one per
// line); RATE is recording seconds per output second. Lines of one LABEL and
// RATE are pooled over pieces. For each, at every onset T (output time T /
// RATE after the output's own constant lag is taken off):
//   - level rise: the energy in 40 ms after a point over the 40 ms before it,
//     in dB, the best point within 30 ms of the onset; the median is reported;
//   - rise time: on a 5 ms energy envelope, the time from 10 % to 90 % of the
//     way from the level before to the peak after, over the onsets where the
//     original rises by 3 dB or more; median in ms (unstretched time: an
//     attack kept whole keeps its own);
//   - held note: the strongest partial's frequency over the longest gap
//     between onsets, in the original and the output, and their difference in
//     cents.
// The original itself is reported as label "original", rate 1.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double SR = 48000;
constexpr double WINDOW_SECS = 0.040;
constexpr double SEARCH_SECS = 0.030;
constexpr double ENVELOPE_SECS = 0.005;

bool read_mono(const std::string& path, std::vector<float>* out) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return false;
  const bool ok = info.samplerate == 48000;
  std::vector<float> frames(static_cast<size_t>(info.frames) * info.channels);
  frames.resize(static_cast<size_t>(sf_readf_float(f, frames.data(), info.frames)) * info.channels);
  sf_close(f);
  out->assign(frames.size() / info.channels, 0.0f);
  for (size_t i = 0; i < out->size(); ++i) {
    double sum = 0;
    for (int c = 0; c < info.channels; ++c) sum += frames[i * info.channels + c];
    (*out)[i] = static_cast<float>(sum / info.channels);
  }
  return ok;
}

// Running sums of squares: the energy of any span in constant time.
struct Energy {
  std::vector<double> cumulative;
  explicit Energy(const std::vector<float>& x) : cumulative(x.size() + 1, 0.0) {
    for (size_t i = 0; i < x.size(); ++i) cumulative[i + 1] = cumulative[i] + double(x[i]) * x[i];
  }
  // Mean square over [a, b) seconds; samples outside read as silence.
  double mean(double a, double b) const {
    const auto at = [&](double t) {
      const long i = std::lround(t * SR);
      return cumulative[static_cast<size_t>(std::clamp(i, 0L, static_cast<long>(cumulative.size()) - 1))];
    };
    return (at(b) - at(a)) / std::max(1.0, (b - a) * SR);
  }
  double secs() const { return (cumulative.size() - 1) / SR; }
};

double db(double ratio) { return 10 * std::log10(ratio); }

struct Rise {
  double db = 0, at = 0;  // the rise and the point where it is largest
};

Rise best_rise(const Energy& e, double t) {
  Rise best{-1e9, t};
  for (double c = t - SEARCH_SECS; c <= t + SEARCH_SECS + 1e-9; c += 0.001) {
    const double r = db((e.mean(c, c + WINDOW_SECS) + 1e-12) / (e.mean(c - WINDOW_SECS, c) + 1e-12));
    if (r > best.db) best = {r, c};
  }
  return best;
}

// 10 % to 90 % of the way from the level before `c` to the peak after it, on
// a 5 ms envelope stepped by 0.25 ms; seconds, or NAN without a clear peak.
double rise_time(const Energy& e, double c) {
  constexpr double step = 0.00025;
  const double before = e.mean(c - WINDOW_SECS, c - WINDOW_SECS / 2);
  double peak = 0, peak_at = c;
  for (double t = c - 0.010; t <= c + WINDOW_SECS; t += step) {
    const double v = e.mean(t - ENVELOPE_SECS / 2, t + ENVELOPE_SECS / 2);
    if (v > peak) peak = v, peak_at = t;
  }
  if (peak <= before * 1.5) return NAN;
  const double lo = before + 0.1 * (peak - before), hi = before + 0.9 * (peak - before);
  double t90 = peak_at;
  while (t90 > c - WINDOW_SECS && e.mean(t90 - ENVELOPE_SECS / 2, t90 + ENVELOPE_SECS / 2) >= hi) t90 -= step;
  double t10 = t90;
  while (t10 > c - WINDOW_SECS && e.mean(t10 - ENVELOPE_SECS / 2, t10 + ENVELOPE_SECS / 2) >= lo) t10 -= step;
  return t90 - t10;
}

// The strongest partial between 80 Hz and 2 kHz over [a, b) seconds: a
// Hann-windowed DFT by direct sums around the coarse peak, refined by a
// parabola through the three best bins of a fine grid.
double strongest_hz(const std::vector<float>& x, double a, double b) {
  const long first = std::lround(a * SR), last = std::min(std::lround(b * SR), static_cast<long>(x.size()));
  if (last - first < 4800) return NAN;
  const long n = last - first;
  std::vector<double> w(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) w[i] = x[first + i] * (0.5 - 0.5 * std::cos(2 * M_PI * i / n));
  const auto power = [&](double hz) {
    double re = 0, im = 0;
    const double d = 2 * M_PI * hz / SR;
    for (long i = 0; i < n; i += 2) re += w[i] * std::cos(d * i), im += w[i] * std::sin(d * i);
    return re * re + im * im;
  };
  double best = 80, best_p = 0;
  for (double hz = 80; hz <= 2000; hz += 2) {
    const double p = power(hz);
    if (p > best_p) best_p = p, best = hz;
  }
  double step = 0.5;
  for (int round = 0; round < 3; ++round, step /= 8) {
    double centre = best;
    for (double hz = centre - 8 * step; hz <= centre + 8 * step; hz += step) {
      const double p = power(hz);
      if (p > best_p) best_p = p, best = hz;
    }
  }
  const double l = power(best - step * 8), c = best_p, r = power(best + step * 8);
  const double denom = l - 2 * c + r;
  return denom < 0 ? best + 0.5 * (l - r) / denom * step * 8 : best;
}

// The output's constant lag behind T / rate: the best match of the two
// 10 ms energy envelopes over lags from -60 to +100 ms.
double output_lag(const Energy& original, const Energy& out, double rate) {
  double best = 0, best_score = -1e300;
  for (double lag = -0.060; lag <= 0.100 + 1e-9; lag += 0.002) {
    double score = 0;
    for (double t = 0.5; t < original.secs() - 0.5 && t / rate + lag < out.secs(); t += 0.010) {
      const double a = std::log(original.mean(t, t + 0.010) + 1e-9);
      const double b = std::log(out.mean(t / rate + lag, t / rate + lag + 0.010 / rate) + 1e-9);
      score -= (a - b) * (a - b);
    }
    if (score > best_score) best_score = score, best = lag;
  }
  return best;
}

double median(std::vector<double> v) {
  v.erase(std::remove_if(v.begin(), v.end(), [](double d) { return !std::isfinite(d); }), v.end());
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

struct Pool {
  std::vector<double> rises, rise_times;
  std::vector<double> cents;
  double first_hz_before = NAN, first_hz_after = NAN;
  int files = 0;
};

std::vector<double> read_onsets(const std::string& path) {
  std::vector<double> t;
  std::ifstream in(path);
  for (double v; in >> v;) t.push_back(v);
  std::sort(t.begin(), t.end());
  return t;
}

// The longest gap between onsets, trimmed of its attack and release.
std::pair<double, double> held_span(const std::vector<double>& onsets) {
  double a = NAN, b = NAN, longest = 0;
  for (size_t i = 1; i < onsets.size(); ++i)
    if (onsets[i] - onsets[i - 1] > longest) longest = onsets[i] - onsets[i - 1], a = onsets[i - 1], b = onsets[i];
  return {a + 0.150, b - 0.100};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: attack_report LIST   (lines: LABEL RATE ORIGINAL ONSETS OUTPUT)\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  std::map<std::pair<std::string, double>, Pool> pools;
  std::vector<std::pair<std::string, double>> order;
  std::map<std::string, bool> originals_done;
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream words(line);
    std::string label, original_path, onsets_path, output_path;
    double rate = 0;
    if (!(words >> label >> rate >> original_path >> onsets_path >> output_path)) continue;
    std::vector<float> original, out;
    if (!read_mono(original_path, &original) || !read_mono(output_path, &out)) {
      std::fprintf(stderr, "attack_report: couldn't read %s or %s at 48 kHz\n", original_path.c_str(),
                   output_path.c_str());
      return 1;
    }
    const std::vector<double> onsets = read_onsets(onsets_path);
    const Energy e_orig(original), e_out(out);
    const auto [held_a, held_b] = held_span(onsets);
    const double hz_before = strongest_hz(original, held_a, held_b);

    if (!originals_done[original_path]) {
      originals_done[original_path] = true;
      const auto key = std::make_pair(std::string("original"), 1.0);
      if (!pools.count(key)) order.push_back(key);
      Pool& p = pools[key];
      for (double t : onsets) {
        const Rise r = best_rise(e_orig, t);
        p.rises.push_back(r.db);
        if (r.db >= 3) p.rise_times.push_back(rise_time(e_orig, r.at));
      }
      p.cents.push_back(0);
      if (p.files++ == 0) p.first_hz_before = p.first_hz_after = hz_before;
    }

    const auto key = std::make_pair(label, rate);
    if (!pools.count(key)) order.push_back(key);
    Pool& p = pools[key];
    const double lag = output_lag(e_orig, e_out, rate);
    for (double t : onsets) {
      const Rise r = best_rise(e_out, t / rate + lag);
      p.rises.push_back(r.db);
      if (best_rise(e_orig, t).db >= 3) p.rise_times.push_back(rise_time(e_out, r.at));
    }
    const double hz_after = strongest_hz(out, held_a / rate + lag, held_b / rate + lag);
    p.cents.push_back(1200 * std::log2(hz_after / hz_before));
    if (p.files++ == 0) p.first_hz_before = hz_before, p.first_hz_after = hz_after;
  }

  std::printf("| stretcher | rate | onsets | median level rise | median 10-90 %% rise | held note (first piece) | "
              "held note shift, median |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (const auto& key : order) {
    const Pool& p = pools[key];
    std::printf("| %s | %.2f | %zu | %.2f dB | %.1f ms (%zu) | %.2f -> %.2f Hz | %+.1f cents |\n", key.first.c_str(),
                key.second, p.rises.size(), median(p.rises), 1000 * median(p.rise_times), p.rise_times.size(),
                p.first_hz_before, p.first_hz_after, median(p.cents));
  }
  return 0;
}
