// The phase vocoder: renders the orchestra recording one hop of 1024 samples
// at a time, at the playback rate, without changing its pitch (or moved to
// the soloist's tuning).
//
// Real-time entry points (render_one_hop, output_time): no allocation, no
// locks, no disk, no blocking.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/audio/attack_path.h"
#include "engine/audio/hop_sink.h"
#include "engine/audio/orchestra_source.h"
#include "engine/audio/phase_rules.h"
#include "engine/audio/vocoder_analysis.h"

constexpr float HOP_SECS = 0.021333333f;  // 1024 / 48000, as the clocks count it
constexpr int END_MARGIN_HOPS = 20;       // keeps every read inside the recording
constexpr float PHASE_LOCK_MIN_RATE = 0.3f;
constexpr float PHASE_LOCK_MIN_HOPS = 4.0f;

struct VOCODER {
  // One writer, the thread that renders (rate control runs there too);
  // atomic so that other threads (the window, a report) may read them.
  std::atomic<float> orchestra_time{0};  // seconds into the recording
  std::atomic<float> rate{1};            // recording seconds per output second
  float gain = 0;                        // 0..1, set before each hop
  std::atomic<int32_t> hop_counter{0};   // hops rendered since the reset
  float tuning = 440;                    // Hz, the soloist's A

  const ORCHESTRA_SOURCE* source = nullptr;
  HOP_SINK sink;

  // What the last hop did, for displays and tests.
  std::atomic<float> last_position_hops{0};
  std::atomic<bool> last_phase_locked{false};

  alignas(32) float window[FFT_SIZE];
  alignas(32) float ring[FFT_SIZE];       // pending output, indexed modulo 4096
  alignas(32) float syn_phase[FFT_BINS];  // running output phase per bin
  bool phases_cold = true;                // cleared, no hop rendered since
  ATTACK_PATH attack;                     // where the hops read around the note times
  alignas(32) float attack_offset[FFT_BINS];  // per bin through an attack: synthesis - recording phase
  ANALYSIS_FRAME after_a, after_b;  // the recording just after the attack's note time
  ANALYSIS_FRAME frame_a, frame_b;        // kept between hops for the tap test

  // Per-hop working memory.
  ANALYSIS_SCRATCH analysis;
  PHASE_LOCK_SCRATCH lock;
  alignas(32) float mag[FFT_BINS];  // the frames' magnitudes weighed together
  int16_t hop16[VOCODER_HOP];
};

extern VOCODER vocoder;

// Start-up: windows, transforms, a cleared ring and phase, orchestra time 0,
// rate 1.
void vocoder_init();

// Before a performance: clears the ring and the synthesis phase, hop counter
// and orchestra time 0, rate 1, tuning from the settings. The source's taps
// are read afresh each hop.
void vocoder_reset();

// Empties the overlap-add ring and the synthesis phases.
void vocoder_clear_output();

// Selects what the next hops read and where they go (a piece load, a caller).
void vocoder_set_source(const ORCHESTRA_SOURCE* source);
void vocoder_set_sink(HOP_SINK sink);

// Advances the orchestra by rate x one hop, renders, overlap-adds and sends
// the finished 1024 samples to the sink (when one is set); returns them.
const int16_t* render_one_hop();

// How long after the orchestra time passes a point of the recording that
// point is heard, in output seconds, at `rate`. The hop rendered at
// orchestra time T takes its magnitudes from the frame centred one hop
// earlier in the recording (T - one hop) and its phases from the frame
// centred on T, and its frame's centre leaves the vocoder one hop after the
// hop's own samples: a click in the recording comes out (1 + 1 / rate) / 2
// hops after the orchestra time passed it (measured: 21.5 ms at rate 1, 24
// at 0.8, 18.6 at 1.25).
inline float vocoder_delay_secs(float rate) { return 0.5f * HOP_SECS * (1 + 1 / rate); }

// Seconds of output rendered so far: hop counter x 1024 / 48000.
inline float output_time() {
  return static_cast<float>(vocoder.hop_counter.load(std::memory_order_relaxed) * 1024.0 / 48000.0);
}
