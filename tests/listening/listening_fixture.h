// What listening tests share: the start-up set-up of listening, a score
// filled by hand and test signals.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

// The start-up set-up of listening (window, FFT plan, pitch table, state
// pool, features with one-leaf trees, rest template, background preset),
// and an empty score, fresh front end and caches.
void listening_setup();

// Appends a solo note sounding `pitches` (all attacked; none: a rest) with
// the given length model in tokens. Returns its index.
int add_test_note(std::initializer_list<int> pitches, float mean_tokens = 10, float dev_tokens = 2);

// A 16-bit signal of `seconds` at 8000 Hz: the sum of `harmonics` of
// `freq_hz` with amplitudes amplitude / j, plus `offset`.
std::vector<int16_t> render_tone(double freq_hz, double seconds, double amplitude,
                                 int harmonics = 1, int offset = 0);
