#include "engine/audio/vocoder_analysis.h"

#include <cmath>
#include <cstring>

#include "engine/audio/fast_trig.h"
#include "engine/audio/vector_loops.h"
#include "engine/audio/audio_format.h"
#include "engine/core/stop.h"

VECTOR_LOOPS void resample_floats(const float* in, int num_in, float step, float* out, int num_out) {
  // The last output needs the largest index; checking it once keeps the loop branch-free.
  if (num_out > 0 && static_cast<int>((num_out - 1) * step) + 1 >= num_in)
    stop_program("out of bounds in resample_floats()");
  for (int i = 0; i < num_out; ++i) {
    const float at = i * step;
    const int j = static_cast<int>(at);
    const float f = at - j;
    out[i] = in[j] + f * (in[j + 1] - in[j]);
  }
}

// Windowed straight into the transform's buffer, and converted straight
// from its spectrum, whose imaginary parts have FFTW's sign (real_fft.h).
VECTOR_LOOPS void analyse_frame(const float* samples, const float* window, ANALYSIS_FRAME* frame) {
  float* time = real_fft_time();
  for (int j = 0; j < FFT_SIZE; ++j) time[j] = samples[j] * window[j];
  real_fft_execute_forward();
  const float* spectrum = real_fft_spectrum();
  constexpr float scale = 1.0f / FFT_SIZE;
  for (int k = 0; k < FFT_BINS; ++k) {
    const float re = spectrum[2 * k], im = -spectrum[2 * k + 1];
    frame->mag[k] = std::sqrt(re * re + im * im) * scale;
    frame->phase[k] = phase_angle(re, im);
  }
  frame->mag[0] = spectrum[0] * scale;
  frame->phase[0] = 0;
}

namespace {

VECTOR_LOOPS void samples_to_floats(const int16_t* samples, int64_t count, float* out) {
  for (int64_t s = 0; s < count; ++s) out[s] = sample_to_float(samples[s]);
}

}  // namespace

void analyse_at(const ORCHESTRA_SOURCE& source, float x_hops, float tuning, const float* window,
                ANALYSIS_SCRATCH* scratch, ANALYSIS_FRAME* a, ANALYSIS_FRAME* b) {
  const float step = tuning / 440.0f;
  const int num_read = static_cast<int>(5121 * step + 1);
  if (num_read > MAX_RAW_READ) stop_program("too many samples here");

  const int64_t start = static_cast<int64_t>((static_cast<double>(x_hops) + 1) * 1024 - 4096);
  // Outside the recording reads as silence: zeros, then the samples there are.
  float* raw = scratch->raw;
  const int64_t first = start < 0 ? 0 : start;
  const int64_t stop = start + num_read < source.num_samples ? start + num_read : source.num_samples;
  if (first > start || stop < start + num_read) std::memset(raw, 0, sizeof(float) * num_read);
  if (stop > first) samples_to_floats(source.samples + first, stop - first, raw + (first - start));
  // At the reference tuning the points are the samples themselves.
  const float* points = raw;
  if (step != 1.0f) {
    resample_floats(raw, num_read, step, scratch->resampled, ANALYSIS_SPAN);
    points = scratch->resampled;
  }
  analyse_frame(points, window, a);
  analyse_frame(points + 1024, window, b);
}

void load_voc_frame(const ORCHESTRA_SOURCE& source, int index, ANALYSIS_FRAME* frame) {
  const VOC_BIN* stored = source.voc_frames + static_cast<int64_t>(index) * VOC_BINS;
  for (int k = 0; k < VOC_BINS; ++k) {
    frame->mag[k] = stored[k].magnitude;
    frame->phase[k] = stored[k].phase;
  }
  std::memset(frame->mag + VOC_BINS, 0, sizeof(float) * (FFT_BINS - VOC_BINS));
  std::memset(frame->phase + VOC_BINS, 0, sizeof(float) * (FFT_BINS - VOC_BINS));
}

ORCHESTRA_SOURCE orchestra_source_of(const ORCHESTRA_AUDIO& orchestra) {
  ORCHESTRA_SOURCE source;
  if (orchestra.form == ORCHESTRA_SAMPLED) {
    source.samples = orchestra.samples.data();
    source.num_samples = static_cast<int64_t>(orchestra.samples.size());
  } else if (orchestra.form == ORCHESTRA_VCODE) {
    source.voc_frames = orchestra.voc.data();
  }
  source.num_hops = orchestra.hops;
  source.num_taps = orchestra.num_taps;
  for (int i = 0; i < orchestra.num_taps; ++i) source.tap_secs[i] = orchestra.tap[i];
  source.attack_secs = orchestra.attacks.data();
  source.num_attacks = static_cast<int32_t>(orchestra.attacks.size());
  return source;
}

bool near_tap(const ORCHESTRA_SOURCE& source, float x_hops) {
  // Reads the position as x x 4096 / 48000 s, four times the time the hop
  // count stands for: the established reading, kept until taps are checked
  // against recordings.
  const float secs = x_hops * 4096.0f / 48000.0f;
  for (int i = 0; i < source.num_taps; ++i)
    if (secs >= source.tap_secs[i] - 0.1f && secs <= source.tap_secs[i] + 0.4f) return true;
  return false;
}
