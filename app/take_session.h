// The take the window shows: opening it with its alignment and audio, its
// spectrogram, saving a hand-corrected alignment, and the long jobs the
// window runs on the background worker (realigning, the wave export).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/listening/tokens.h"

// Makes `name` the current take: its 8 kHz soloist and orchestra, its
// alignment and range (the whole piece when it has none) and the
// listening graph of that range. False (logged) when it cannot be read.
// A damaged alignment opens the take unaligned, and `note` (when given)
// says so, naming the file.
bool open_take(const std::string& name, std::string* note = nullptr);

// Analysis frames of the open take's soloist.
int take_frames();

// The take's spectrogram: one column per analysis frame of NUM_BINS levels
// from 0 (80 dB or more below the take's loudest bin) to 255.
struct SPECTROGRAM {
  int frames = 0;
  std::vector<uint8_t> levels;  // frame f's bin k at f * NUM_BINS + k
  float max_sample = 0;         // the soloist's largest sample, full scale 0.5
};
void take_spectrogram(SPECTROGRAM* out);

// Saving a take: the alignment written as it stands, each note at the
// seconds its attack was heard, a note placed by hand at its frame's.
void save_take_parse();

// How far the alignment running has come, 0 ... 1.
const std::atomic<float>* alignment_progress();

// The realignment of the open take, for the background worker: the
// take's recorded accompaniment output in force while it runs. 1 when the
// take was aligned.
int realign_job();

// The wave export of the open take to `path`, for the background worker,
// levelled near full scale (`*gain_db` the gain), `*progress` moving from 0
// to 1; 1 on success.
int output_wave_job(const std::string& path, std::atomic<float>* progress, double* gain_db);
