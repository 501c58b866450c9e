// A piece's orchestra recording in memory, in one of its two forms: the
// 48 kHz samples of the piece's ".raw", or the precomputed vocoder frames
// of its ".voc". Plus the ".tap" times.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio_format.h"

// Bins up to 5 kHz of a 4096-point spectrum at 48 kHz: trunc(5000 x 4096 / 48000).
constexpr int VOC_BINS = 426;
constexpr int MAX_TAPS = 300;

struct VOC_BIN {
  float magnitude;
  float phase;  // radians
};
static_assert(sizeof(VOC_BIN) == 8, "a .voc bin is two 32-bit floats on disk");

enum ORCHESTRA_FORM { ORCHESTRA_NONE, ORCHESTRA_SAMPLED, ORCHESTRA_VCODE };

struct ORCHESTRA_AUDIO {
  ORCHESTRA_FORM form = ORCHESTRA_NONE;
  std::vector<int16_t> samples;  // sampled form, 48 kHz
  std::vector<VOC_BIN> voc;      // vcode form: frame i is voc[i * VOC_BINS ...]
  int32_t hops = 0;              // vocoder hops the recording holds
  float tap[MAX_TAPS] = {};      // seconds
  int32_t num_taps = 0;
  std::vector<float> attacks;    // the orchestra's note times (seconds), rising; set after its parse
};

// Reads a piece's ".raw" into memory, replacing the previous recording.
// A file that cannot be opened stops the program ("couldn't read %s"); 0
// when the memory cannot be had.
int read_48khz_raw_audio_name(const std::string& path);

// Reads a piece's ".voc" (whole frames of VOC_BINS bins). A file that
// cannot be opened stops the program.
int read_vcode_data(const std::string& path);

// Reads a ".tap": at most MAX_TAPS frame positions, kept as seconds; a
// missing file gives an empty list.
void read_taps(const std::string& path);

// The loaded piece's orchestra note times (its parse, in the score's
// accompaniment notes) as the recording's attacks, for the vocoder.
void set_orchestra_attacks_from_score();

// Chooses and reads the orchestra of the piece at `piece_path` (the path
// stem, without extension): ".raw" when present, else ".voc"; then its
// ".tap". 0 (after "neither audio format present") when it has neither.
int open_orchestra_audio(const std::string& piece_path);
