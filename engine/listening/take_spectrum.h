// Not real-time: for displays. Shares the follower's frame buffers and FFT
// plan, so not while a performance or an alignment runs.
//
// The power spectrum of one token of the current listening signals, as the
// follower sees it: what a window draws a take's spectrogram from.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/listening/tokens.h"

// power[k], k < NUM_BINS, of the solo signal's frame for token t.
void solo_token_spectrum(int64_t t, float* power);

// power[k], k < NUM_BINS, of WINDOW_SAMPLES 8 kHz samples (mean removed,
// full scale 1): another recording's spectrum as the follower frames it.
void recording_frame_spectrum(const int16_t* window, float* power);

// The room's noise spectrum from a recording of the quiet room at 8 kHz,
// as the background model holds it: the mean of the analysis frames' power
// spectra (mean removed), each scaled to sum 1. Empty when every frame is
// silent.
std::vector<float> room_spectrum(const int16_t* samples_8k, int frames);
