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

#include <string>

constexpr int FFT_SIZE = 4096;
constexpr int FFT_BINS = 2048;

// The file in the data root that keeps the measured plans of this machine.
constexpr const char* FFT_WISDOM_FILE = "fftw.wisdom";

// Before real_fft_init(): plan by measuring (a quarter faster per transform
// than FFTW's estimate here), and keep the measured plans as FFTW wisdom in
// `wisdom_path`, so that every later run plans the same way, at once, and
// gives the same output bit for bit. A missing, unreadable or stale file is
// measured afresh and rewritten; a file that cannot be written is left out.
// Without this call the plans are FFTW's estimate: quick to make and the
// same on every run, for tests and tools that keep no data root.
void real_fft_keep_wisdom_in(const std::string& wisdom_path);

// FFTW's planner is shared by every transform of the process (the
// vocoder's, listening's spectra, the orchestra alignment's) and is not
// thread-safe by itself: once at start-up, before any second thread runs,
// this makes FFTW serialise every plan made or destroyed, so a background
// job (an import, an alignment) may plan while the window plans too. The
// lock does not cover FFTW's wisdom: only real_fft_init() reads and writes
// it, once, at start-up, before any job runs.
void fft_planning_thread_safe();

// Allocates the transform buffers and makes the plans; once, at start-up
// or at a piece load. Later calls do nothing.
void real_fft_init();

// Whether the plans in use were measured (at this run or an earlier one).
bool real_fft_measured();

void real_fft_forward(const float* frame, float* re, float* im);
void real_fft_inverse(const float* re, const float* im, float* frame);

// The same transforms in place, for loops that fill and read the buffers
// themselves and so save a pass each way. The time buffer holds FFT_SIZE
// samples; the spectrum FFT_BINS + 1 complex values as (re, im) pairs with
// FFTW's negative exponent: X(k) of the convention above is (re, -im), the
// last pair is the Nyquist value. The forward transform reads the time buffer
// into the spectrum; the inverse reads the spectrum (and overwrites it) into
// the time buffer, 4096 times the frame: twice the scale of real_fft_inverse.
float* real_fft_time();
float* real_fft_spectrum();
void real_fft_execute_forward();
void real_fft_execute_inverse();
