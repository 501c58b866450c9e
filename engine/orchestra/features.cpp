#include "engine/orchestra/features.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

constexpr int WINDOW_SAMPLES_48K = 4096;  // 85 ms: resolves the pitches of the tenor range
constexpr int LOWEST_PITCH = 24;
constexpr int HIGHEST_PITCH = 108;
constexpr int NUM_PITCHES = HIGHEST_PITCH - LOWEST_PITCH + 1;
// Onset vectors are scaled by the largest within this many frames either
// side, so that a soft passage's attacks count as much as a loud one's.
constexpr int LOCAL_NORM_FRAMES = 150;
// An onset fades over this many frames, so that a warp a few frames off
// still sees it.
constexpr int DECAY_FRAMES = 10;
// Added to every pitch class before normalising: silence comes out even
// across the classes, as the score's silence does.
constexpr float CHROMA_FLOOR = 0.1f;

// Energy at pitch p, its octaves and the fifth and third above, as a
// played note sounds in the pitch classes.
void add_note_profile(float* chroma, int pitch, float weight) {
  static const int step[] = {0, 12, 19, 24, 28};
  static const float share[] = {1.0f, 0.5f, 0.33f, 0.25f, 0.2f};
  for (int h = 0; h < 5; ++h) chroma[(pitch + step[h]) % CHROMA] += weight * share[h];
}

void normalise(float* v) {
  float sum = 0;
  for (int c = 0; c < CHROMA; ++c) sum += v[c] * v[c];
  float scale = sum > 0 ? 1.0f / std::sqrt(sum) : 0.0f;
  for (int c = 0; c < CHROMA; ++c) v[c] *= scale;
}

float norm(const float* v) {
  float sum = 0;
  for (int c = 0; c < CHROMA; ++c) sum += v[c] * v[c];
  return std::sqrt(sum);
}

// The largest of v[n - w .. n + w] for each n (a monotone queue).
std::vector<float> sliding_max(const std::vector<float>& v, int w) {
  int n = static_cast<int>(v.size());
  std::vector<float> out(v.size());
  std::deque<int> q;
  int next = 0;
  for (int i = 0; i < n; ++i) {
    for (; next < n && next <= i + w; ++next) {
      while (!q.empty() && v[q.back()] <= v[next]) q.pop_back();
      q.push_back(next);
    }
    while (q.front() < i - w) q.pop_front();
    out[i] = v[q.front()];
  }
  return out;
}

// Each class keeps the largest of its recent onsets, weighted down with age.
void decay_onsets(FEATURE_FRAMES& f) {
  static float weight[DECAY_FRAMES];
  for (int m = 0; m < DECAY_FRAMES; ++m)
    weight[m] = std::sqrt(static_cast<float>(DECAY_FRAMES - m) / DECAY_FRAMES);
  std::vector<float> raw = f.onsets;
  for (int n = 0; n < f.count; ++n)
    for (int c = 0; c < CHROMA; ++c) {
      float best = 0;
      for (int m = 0; m < DECAY_FRAMES && m <= n; ++m)
        best = std::max(best, weight[m] * raw[static_cast<size_t>(n - m) * CHROMA + c]);
      f.onsets[static_cast<size_t>(n) * CHROMA + c] = best;
    }
}

}  // namespace

RECORDING_FEATURES recording_features(const float* audio, size_t num_samples, int rate,
                                      const ALIGNMENT_PROGRESS& progress) {
  const int window = std::max(256, static_cast<int>(std::lround(WINDOW_SAMPLES_48K * rate / 48000.0)));
  const double hop = FEATURE_FRAME_SECS * rate;
  RECORDING_FEATURES out;
  FEATURE_FRAMES& f = out.frames;
  f.count = static_cast<int>(static_cast<double>(num_samples) / hop) + 1;
  f.chroma.assign(static_cast<size_t>(f.count) * CHROMA, 0.0f);
  f.onsets.assign(static_cast<size_t>(f.count) * CHROMA, 0.0f);
  out.level.assign(f.count, 0.0f);

  std::vector<float> hann(window);
  for (int i = 0; i < window; ++i) hann[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / window));
  // Which pitch each bin belongs to; -1 outside the range that matters.
  std::vector<int> bin_pitch(window / 2 + 1, -1);
  for (int k = 1; k <= window / 2; ++k) {
    double hz = static_cast<double>(k) * rate / window;
    if (hz < 50 || hz > 5000) continue;
    int p = static_cast<int>(std::lround(69 + 12 * std::log2(hz / 440.0)));
    if (p >= LOWEST_PITCH && p <= HIGHEST_PITCH) bin_pitch[k] = p - LOWEST_PITCH;
  }

  float* in = fftwf_alloc_real(window);
  fftwf_complex* spec = fftwf_alloc_complex(window / 2 + 1);
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(window, in, spec, FFTW_ESTIMATE);
  std::vector<float> energy(NUM_PITCHES), log_energy(NUM_PITCHES), previous(NUM_PITCHES, 0.0f);
  std::vector<float> onset_norm(f.count);
  for (int n = 0; n < f.count; ++n) {
    long start = std::lround(n * hop) - window / 2;
    for (int i = 0; i < window; ++i) {
      long s = start + i;
      in[i] = s >= 0 && static_cast<size_t>(s) < num_samples ? audio[s] * hann[i] : 0.0f;
    }
    fftwf_execute(plan);
    std::fill(energy.begin(), energy.end(), 0.0f);
    float total = 0;
    for (int k = 1; k <= window / 2; ++k) {
      float e = spec[k][0] * spec[k][0] + spec[k][1] * spec[k][1];
      total += e;
      if (bin_pitch[k] >= 0) energy[bin_pitch[k]] += e;
    }
    out.level[n] = total;
    float* chroma = &f.chroma[static_cast<size_t>(n) * CHROMA];
    float* onsets = &f.onsets[static_cast<size_t>(n) * CHROMA];
    for (int p = 0; p < NUM_PITCHES; ++p) {
      // Compressed so that the loud bass does not drown the inner voices;
      // a -60 dBFS partial comes out near 1.
      log_energy[p] = std::log1p(energy[p]);
      chroma[(p + LOWEST_PITCH) % CHROMA] += log_energy[p];
      if (n > 0) onsets[(p + LOWEST_PITCH) % CHROMA] += std::max(0.0f, log_energy[p] - previous[p]);
    }
    previous.swap(log_energy);
    for (int c = 0; c < CHROMA; ++c) chroma[c] += CHROMA_FLOOR;
    normalise(chroma);
    onset_norm[n] = norm(onsets);
    if (progress && n % 2000 == 0) progress(static_cast<double>(n) / f.count);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(spec);
  fftwf_free(in);

  std::vector<float> local = sliding_max(onset_norm, LOCAL_NORM_FRAMES);
  float loudest = *std::max_element(local.begin(), local.end());
  for (int n = 0; n < f.count; ++n) {
    // Noise between phrases is not raised to the size of an attack.
    float scale = 1.0f / std::max(local[n], 0.05f * loudest + 1e-9f);
    for (int c = 0; c < CHROMA; ++c) f.onsets[static_cast<size_t>(n) * CHROMA + c] *= scale;
  }
  decay_onsets(f);
  return out;
}

FEATURE_FRAMES score_features(const std::vector<ORCHESTRA_NOTE>& notes, double frame_secs,
                              double lead_secs, double tail_secs) {
  double last = 0;
  for (const ORCHESTRA_NOTE& n : notes) last = std::max(last, n.end_secs);
  FEATURE_FRAMES f;
  f.count = static_cast<int>((lead_secs + last + tail_secs) / frame_secs) + 1;
  f.chroma.assign(static_cast<size_t>(f.count) * CHROMA, 0.0f);
  f.onsets.assign(static_cast<size_t>(f.count) * CHROMA, 0.0f);
  auto frame_of = [&](double secs) {
    return std::clamp(static_cast<int>(std::lround((secs + lead_secs) / frame_secs)), 0, f.count - 1);
  };
  for (const ORCHESTRA_NOTE& note : notes) {
    int first = frame_of(note.onset_secs), end = frame_of(note.end_secs);
    for (int n = first; n < std::max(end, first + 1); ++n)
      add_note_profile(&f.chroma[static_cast<size_t>(n) * CHROMA], note.pitch, 1.0f);
    add_note_profile(&f.onsets[static_cast<size_t>(first) * CHROMA], note.pitch, 1.0f);
  }
  for (int n = 0; n < f.count; ++n) {
    float* chroma = &f.chroma[static_cast<size_t>(n) * CHROMA];
    for (int c = 0; c < CHROMA; ++c) chroma[c] += CHROMA_FLOOR;
    normalise(chroma);
    normalise(&f.onsets[static_cast<size_t>(n) * CHROMA]);
  }
  decay_onsets(f);
  return f;
}

FEATURE_FRAMES coarser(const FEATURE_FRAMES& fine, int factor) {
  FEATURE_FRAMES f;
  f.count = (fine.count + factor - 1) / factor;
  f.chroma.assign(static_cast<size_t>(f.count) * CHROMA, 0.0f);
  f.onsets.assign(static_cast<size_t>(f.count) * CHROMA, 0.0f);
  for (int n = 0; n < fine.count; ++n)
    for (int c = 0; c < CHROMA; ++c) {
      size_t to = static_cast<size_t>(n / factor) * CHROMA + c;
      f.chroma[to] += fine.chroma_at(n)[c];
      f.onsets[to] = std::max(f.onsets[to], fine.onsets_at(n)[c]);
    }
  for (int n = 0; n < f.count; ++n) normalise(&f.chroma[static_cast<size_t>(n) * CHROMA]);
  return f;
}
