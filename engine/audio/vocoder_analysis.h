// Analysis frames of the orchestra recording for the vocoder: from the audio
// at a fractional position (resampled for the tuning), from ".voc" frames,
// and the tap test that reuses the previous frames.
//
// Real-time safe: no allocation, no locks, no disk.
#pragma once

#include "engine/audio/orchestra_source.h"
#include "engine/audio/real_fft.h"

constexpr int ANALYSIS_SPAN = 5120;  // a frame plus one hop, after resampling
constexpr int MAX_RAW_READ = 8192;   // recording samples one analysis may read

// Bin 0 holds X(0) / 4096 (signed) with phase 0; bins 1..2047 hold |X(k)| /
// 4096 and the angle of X(k) measured from the imaginary axis, atan2(Re, Im).
struct ANALYSIS_FRAME {
  alignas(32) float mag[FFT_BINS];
  alignas(32) float phase[FFT_BINS];
};

struct ANALYSIS_SCRATCH {
  alignas(32) float raw[MAX_RAW_READ];
  alignas(32) float resampled[ANALYSIS_SPAN];
};

// out(i), i < num_out, is `in` linearly interpolated at i x step. An index
// past the `num_in` read stops the program ("out of bounds in resample_floats()").
void resample_floats(const float* in, int num_in, float step, float* out, int num_out);

// Window, transform and convert one frame of 4096 samples.
void analyse_frame(const float* samples, const float* window, ANALYSIS_FRAME* frame);

// Frames A and B at position x (hops): the recording read from sample
// trunc((x + 1) x 1024 - 4096), resampled by tuning / 440 so that a higher
// tuning raises the pitch; B lies one (resampled) hop after A. Samples outside
// the recording read as 0.
void analyse_at(const ORCHESTRA_SOURCE& source, float x_hops, float tuning, const float* window,
                ANALYSIS_SCRATCH* scratch, ANALYSIS_FRAME* a, ANALYSIS_FRAME* b);

// Stored ".voc" frame `index`; the bins above the stored ones are 0.
void load_voc_frame(const ORCHESTRA_SOURCE& source, int index, ANALYSIS_FRAME* frame);

// True when the position lies from 0.1 s before to 0.4 s after a tap time.
bool near_tap(const ORCHESTRA_SOURCE& source, float x_hops);
