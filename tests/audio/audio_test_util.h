// Small helpers shared by the audio tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline void write_samples(const std::string& path, const std::vector<int16_t>& samples) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(samples.data()),
            static_cast<std::streamsize>(samples.size() * 2));
}

inline std::vector<int16_t> read_samples(const std::string& path, size_t skip_bytes = 0) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples;
  for (size_t i = skip_bytes; i + 1 < bytes.size(); i += 2)
    samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                           (static_cast<uint8_t>(bytes[i + 1]) << 8)));
  return samples;
}

inline std::vector<int16_t> sine(double freq, double rate, double amplitude, size_t count) {
  std::vector<int16_t> s(count);
  for (size_t i = 0; i < count; ++i)
    s[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * freq * i / rate)));
  return s;
}

// The least-squares fit of a sine and a cosine of `freq` to x[from, to):
// the tone's amplitude, and the largest distance of a sample from the fit.
struct TONE_FIT {
  double amplitude;
  double worst_residual;
};

inline TONE_FIT fit_tone(const std::vector<int16_t>& x, size_t from, size_t to, double freq, double rate) {
  double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
  for (size_t i = from; i < to; ++i) {
    double s = std::sin(2 * M_PI * freq * i / rate), c = std::cos(2 * M_PI * freq * i / rate);
    ss += s * s;
    cc += c * c;
    sc += s * c;
    xs += x[i] * s;
    xc += x[i] * c;
  }
  double det = ss * cc - sc * sc;
  double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
  double worst = 0;
  for (size_t i = from; i < to; ++i) {
    double fit = a * std::sin(2 * M_PI * freq * i / rate) + b * std::cos(2 * M_PI * freq * i / rate);
    worst = std::max(worst, std::fabs(x[i] - fit));
  }
  return {std::hypot(a, b), worst};
}

// Amplitude of the `freq` component of `x` (exact for a pure tone over any
// stretch).
inline double tone_amplitude(const std::vector<int16_t>& x, size_t from, size_t to, double freq,
                             double rate) {
  return fit_tone(x, from, to, freq, rate).amplitude;
}

// The frequency response of the downsampler's 36-tap filter (48 kHz in),
// from its definition.
inline double downsample_filter_gain(double freq) {
  const double pi = 3.14159;
  std::complex<double> h = 0;
  for (int i = -18; i <= 17; ++i) {
    double tap = i == 0 ? 1.0 / 6 : std::sin(pi * i / 6) / (pi * i / 6) / 6;
    h += tap * std::polar(1.0, -2 * M_PI * freq * i / 48000);
  }
  return std::abs(h);
}
