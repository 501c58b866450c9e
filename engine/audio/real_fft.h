// The 4096-point real transforms of the vocoder, on FFTW.
//
// Convention (what every caller relies on): the forward transform of a real
// frame x(0..4095) is X(k) = sum_j x(j) exp(+2 pi i j k / 4096), k = 0..2047
// (positive exponent, unnormalised; X(0) real, Nyquist dropped). The inverse
// takes X(0..2047) with the Nyquist value 0 and returns 2048 times the real
// frame whose forward transform they are.
//
// Real-time safe after real_fft_init(): no allocation, no locks, no disk.
#pragma once

constexpr int FFT_SIZE = 4096;
constexpr int FFT_BINS = 2048;

// Allocates the transform buffers and makes the plans; once, at start-up
// (FFTW's planner is not thread-safe). Later calls do nothing.
void real_fft_init();

void real_fft_forward(const float* frame, float* re, float* im);
void real_fft_inverse(const float* re, const float* im, float* frame);
