// Real-time: frame_spectrum allocates nothing, takes no lock, touches no disk.
//
// The power spectrum of one analysis frame: a Gaussian window, 512 zeros of
// padding and an unnormalised 1024-point real FFT (FFTW, planned once).
#pragma once

#include "engine/listening/tokens.h"

// Builds the analysis window and the FFT plan. Once, at start-up (FFTW's
// planner is not thread-safe); later calls do nothing.
void init_spectrum();

// The Gaussian analysis window of WINDOW_SAMPLES values.
const float* analysis_window();

// power[0] = DC^2 and power[k] = Re_k^2 + Im_k^2 for k = 1 ... 511 of the
// windowed, zero-padded frame; the Nyquist bin is dropped. Uses one set of
// FFT buffers: one thread at a time.
void frame_spectrum(const float* frame, float* power);
