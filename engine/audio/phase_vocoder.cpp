#include "engine/audio/phase_vocoder.h"

#include <cmath>
#include <cstring>

#include "engine/audio/fast_trig.h"
#include "engine/audio/audio_format.h"
#include "engine/audio/vector_loops.h"
#include "engine/core/settings.h"

VOCODER vocoder;

void vocoder_init() {
  real_fft_init();
  // Periodic Hann centred on the frame, with 2 pi as 6.28318 like the stored frames.
  for (int i = 0; i < FFT_SIZE; ++i)
    vocoder.window[i] = (std::cos(6.28318f * (i - 2048) / 4096.0f) + 1.0f) / 2.0f;
  std::memset(&vocoder.frame_a, 0, sizeof vocoder.frame_a);
  std::memset(&vocoder.frame_b, 0, sizeof vocoder.frame_b);
  vocoder_reset();
}

void vocoder_clear_output() {
  std::memset(vocoder.ring, 0, sizeof vocoder.ring);
  std::memset(vocoder.syn_phase, 0, sizeof vocoder.syn_phase);
  vocoder.phases_cold = true;
  vocoder.attack = ATTACK_PATH{};
}

void vocoder_reset() {
  vocoder_clear_output();
  vocoder.hop_counter.store(0, std::memory_order_relaxed);
  vocoder.orchestra_time.store(0, std::memory_order_relaxed);
  vocoder.rate.store(1, std::memory_order_relaxed);
  vocoder.tuning = settings.tuning;  // the soloist's A as set now
}

void vocoder_set_source(const ORCHESTRA_SOURCE* source) { vocoder.source = source; }
void vocoder_set_sink(HOP_SINK sink) { vocoder.sink = sink; }

namespace {

bool from_voc(const ORCHESTRA_SOURCE& source) { return source.samples == nullptr; }

// Fills frames A and B for position x and returns the weights of A and B;
// true when they are a fresh analysis at the exact position.
bool get_frames(const ORCHESTRA_SOURCE& source, float x, bool locked, float* weight_a, float* weight_b) {
  const int q = static_cast<int>(x);
  const float f = x - q;
  *weight_a = 1 - f;
  *weight_b = f;
  if (from_voc(source)) {
    // Clamped only for recordings shorter than the end margin.
    const int last = source.num_hops - 2;
    const int at = q < 0 ? 0 : (q > last ? (last < 0 ? 0 : last) : q);
    load_voc_frame(source, at, &vocoder.frame_a);
    load_voc_frame(source, at + 1 < source.num_hops ? at + 1 : at, &vocoder.frame_b);
    return false;
  }
  if (near_tap(source, x)) return false;  // a tap's attack: keep the previous frames
  analyse_at(source, x, vocoder.tuning, vocoder.window, &vocoder.analysis, &vocoder.frame_a,
             &vocoder.frame_b);
  if (!locked) return false;
  // The analysis is already at the exact position.
  *weight_a = 1;
  *weight_b = 0;
  return true;
}

// Each bin's phase offset from the recording for the whole attack, one per
// bin for all its hops: its frames then agree as the recording's do,
// whichever peaks come and go. What sounds on through the note (within 2 dB
// down and 6 dB up from where the attack begins to just after the note time)
// keeps the offset it has: a held note does not move. Every other bin (the
// new note's partials and noise, the notes that stop) takes one common
// offset, the held bins' mean weighed by their magnitudes, so that the
// attack keeps its shape (the same turn of every bin's phase moves no part
// of it in time).
void attack_offsets(const float* before, const float* after, const float* b_phase, const float* syn,
                    float* offset) {
  float held_sin = 0, held_cos = 0;
  for (int k = 1; k < FFT_BINS; ++k) {
    const float o = wrap_phase(syn[k] - b_phase[k]);
    const bool held = after[k] <= 2 * before[k] && after[k] >= 0.8f * before[k];
    offset[k] = held ? o : NAN;
    if (held) {
      float s, c;
      sin_cos(o, &s, &c);
      held_sin += before[k] * s;
      held_cos += before[k] * c;
    }
  }
  const float common = held_sin == 0 && held_cos == 0 ? 0.0f : std::atan2(held_sin, held_cos);
  offset[0] = 0;
  for (int k = 1; k < FFT_BINS; ++k)
    if (std::isnan(offset[k])) offset[k] = common;
}

VECTOR_LOOPS void follow_attack(const float* b_phase, const float* offset, float* syn) {
  for (int k = 1; k < FFT_BINS; ++k) syn[k] = wrap_phase(b_phase[k] + offset[k]);
}

// Frames A and B a hop after the note time (its attack in A's second half).
void frames_after(const ORCHESTRA_SOURCE& source, float note_hops) {
  const float at = note_hops + 2;
  if (from_voc(source)) {
    const int q = static_cast<int>(at) < source.num_hops - 1 ? static_cast<int>(at) : source.num_hops - 2;
    load_voc_frame(source, q < 0 ? 0 : q, &vocoder.after_a);
    return;
  }
  analyse_at(source, at, vocoder.tuning, vocoder.window, &vocoder.analysis, &vocoder.after_a, &vocoder.after_b);
}

VECTOR_LOOPS void weigh_magnitudes(const float* a, const float* b, float weight_a, float weight_b, float* mag) {
  for (int k = 0; k < FFT_BINS; ++k) mag[k] = weight_a * a[k] + weight_b * b[k];
}

// Straight into the inverse transform's spectrum, whose imaginary parts have
// FFTW's sign (real_fft.h): the bin of magnitude m and phase p is
// (m sin p, -(m cos p)).
VECTOR_LOOPS void build_spectrum(const float* mag, const float* phase) {
  float* spectrum = real_fft_spectrum();
  for (int k = 1; k < FFT_BINS; ++k) {
    float s, c;
    sin_cos(phase[k], &s, &c);
    spectrum[2 * k] = mag[k] * s;
    spectrum[2 * k + 1] = -(mag[k] * c);
  }
  spectrum[0] = mag[0];
  spectrum[1] = 0;
  spectrum[2 * FFT_BINS] = 0;  // Nyquist
  spectrum[2 * FFT_BINS + 1] = 0;
}

// The inverse gives 4096 times the frame, twice the convention's 2048 times:
// the half goes into the gain. Scaling by a power of two is exact, so
// (0.5 g w) y rounds as (g w)(0.5 y) did.
VECTOR_LOOPS void overlap_add(int32_t hop, float gain) {
  const float half_gain = 0.5f * gain;
  const float* y_all = real_fft_time();
  const int base = (hop & 3) * VOCODER_HOP;
  for (int quarter = 0; quarter < 4; ++quarter) {
    float* dst = vocoder.ring + ((base + quarter * VOCODER_HOP) & (FFT_SIZE - 1));
    const float* y = y_all + quarter * VOCODER_HOP;
    const float* w = vocoder.window + quarter * VOCODER_HOP;
    for (int i = 0; i < VOCODER_HOP; ++i) dst[i] += half_gain * w[i] * y[i];
  }
  float* out = vocoder.ring + base;
  for (int i = 0; i < VOCODER_HOP; ++i) vocoder.hop16[i] = float_to_sample(out[i]);
  std::memset(out, 0, sizeof(float) * VOCODER_HOP);
}

}  // namespace

const int16_t* render_one_hop() {
  const ORCHESTRA_SOURCE& source = *vocoder.source;
  const float rate = vocoder.rate.load(std::memory_order_relaxed);
  const float time = vocoder.orchestra_time.load(std::memory_order_relaxed) + rate * HOP_SECS;
  vocoder.orchestra_time.store(time, std::memory_order_relaxed);

  float x = time / HOP_SECS;
  const int end = source.num_hops - END_MARGIN_HOPS;
  if (static_cast<int>(x) >= end) x = static_cast<float>(end);

  const bool locked = rate >= PHASE_LOCK_MIN_RATE;
  if (locked && x < PHASE_LOCK_MIN_HOPS) x = PHASE_LOCK_MIN_HOPS;
  vocoder.last_position_hops.store(x, std::memory_order_relaxed);
  vocoder.last_phase_locked.store(locked, std::memory_order_relaxed);

  // Around the orchestra's note times the recording is read at rate 1.
  const ATTACK_STEP step = attack_step(&vocoder.attack, ATTACK_TIMES{source.attack_secs, source.num_attacks}, x, locked);
  float read = step.read_hops;
  if (read > static_cast<float>(end)) read = static_cast<float>(end);
  if (locked && read < PHASE_LOCK_MIN_HOPS) read = PHASE_LOCK_MIN_HOPS;

  if (step.starts) frames_after(source, step.note_hops);
  float weight_a, weight_b;
  const bool fresh = get_frames(source, read, locked, &weight_a, &weight_b);
  const ANALYSIS_FRAME& a = vocoder.frame_a;
  const ANALYSIS_FRAME& b = vocoder.frame_b;
  const float* mag = a.mag;  // with weights (1, 0), exactly A's
  if (step.in_attack && locked) {
    // Magnitudes and phases from one frame: the attack's own windowed frame,
    // where A's magnitudes would bring it a hop late and smeared.
    mag = b.mag;
  } else if (!fresh) {
    weigh_magnitudes(a.mag, b.mag, weight_a, weight_b, vocoder.mag);
    mag = vocoder.mag;
  }

  if (locked) {
    if (!step.in_attack || step.starts) lock_phases(mag, a.phase, b.phase, vocoder.syn_phase, &vocoder.lock);
    if (step.starts) attack_offsets(b.mag, vocoder.after_a.mag, b.phase, vocoder.syn_phase, vocoder.attack_offset);
    if (step.in_attack) follow_attack(b.phase, vocoder.attack_offset, vocoder.syn_phase);
    build_spectrum(mag, vocoder.syn_phase);
  } else {
    // The plain rule keeps whatever relation the bins' phases have, and zeros
    // put a steady partial's lobe at the frame's edges, where the window
    // silences it; start from the recording's own phases instead.
    if (vocoder.phases_cold) std::memcpy(vocoder.syn_phase, a.phase, sizeof vocoder.syn_phase);
    // This hop sounds with the phases so far; the next one moves on by B - A.
    build_spectrum(mag, vocoder.syn_phase);
    advance_phases_plain(a.phase, b.phase, vocoder.syn_phase);
  }
  vocoder.phases_cold = false;
  real_fft_execute_inverse();

  const int32_t hop = vocoder.hop_counter.load(std::memory_order_relaxed);
  overlap_add(hop, vocoder.gain);
  if (vocoder.sink.orchestra_hop)
    vocoder.sink.orchestra_hop(vocoder.sink.context, vocoder.hop16, VOCODER_HOP);
  vocoder.hop_counter.store(hop + 1, std::memory_order_relaxed);
  return vocoder.hop16;
}
