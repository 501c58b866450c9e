// What the vocoder reads: a view of an orchestra recording, either as audio
// (mono 16-bit at 48 kHz, whole in memory) or as precomputed ".voc" frames,
// with its tap times. Usually the loaded piece's (audio.orchestra); the
// command line and tests give their own.
#pragma once

#include <cstdint>

#include "engine/audio/piece_audio.h"

struct ORCHESTRA_SOURCE {
  const int16_t* samples = nullptr;  // audio, or null when frames come from ".voc"
  int64_t num_samples = 0;
  const VOC_BIN* voc_frames = nullptr;  // frame i (at hop i) is VOC_BINS bins from i x VOC_BINS
  int32_t num_hops = 0;  // trunc(samples / 1024), or the number of ".voc" frames
  int32_t num_taps = 0;
  float tap_secs[MAX_TAPS] = {};
  // Where the orchestra's notes begin, seconds into the recording, rising
  // (attack_times_from): the vocoder keeps their attacks whole. None: every
  // hop is stretched alike.
  const float* attack_secs = nullptr;
  int32_t num_attacks = 0;
};

// A view of a piece's recording as read by open_orchestra_audio, with its
// note times when they have been set; valid while that recording stays
// loaded.
ORCHESTRA_SOURCE orchestra_source_of(const ORCHESTRA_AUDIO& orchestra);
