// The file device: a callback back-end without a sound card. The soloist is
// read from a take's ".48k" (or any file libsndfile reads) as if it
// came from a microphone, and what the device plays goes to a stereo WAV.
// Its clock is simulated: buffer after buffer, either paced like a sound
// card or as fast as the machine goes, on the same code path. It keeps the
// callback back-end's rules: 48 kHz, the 1024-sample callback behind any
// device buffer size, the first buffer's input dropped, the output level
// check, the offset it is told to simulate.
#pragma once

#include <sndfile.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "engine/performance/audio_device.h"

struct FILE_DEVICE_SETTINGS {
  std::string soloist;          // ".48k" or a WAV; empty: silence
  // Samples of the file skipped before the device starts; below 0, that
  // much silence before the file (a count-in's length).
  int64_t soloist_start = 0;
  std::string output;           // stereo WAV of what was heard; empty: none
  bool mix_soloist = true;      // the WAV holds the soloist too, as in the room
  bool paced = false;           // like a sound card, else as fast as possible
  int buffer_samples = 1024;    // the device's buffer, regrouped into 1024s
  // Input minus output, in 48 kHz samples: how much later than the callback
  // the output is heard. Zero or more.
  int32_t offset = 2048;
  float tail_secs = 1.0f;       // silence after the soloist's end before the input ends
};

struct FILE_DEVICE {
  FILE_DEVICE_SETTINGS settings;
  AUDIO_DEVICE ops;
  // The soloist's file, read whole when the input first opens and kept for
  // the rehearsals after it while the file stays as it was: a session of
  // rehearsals reads it once instead of reallocating it each time.
  std::vector<int16_t> soloist;
  std::string soloist_read;        // the file `soloist` holds, with its size and time
  int64_t soloist_from = 0;        // samples of it skipped (settings.soloist_start)
  int64_t soloist_silence = 0;     // samples of silence played before it (a count-in)
  SNDFILE* out = nullptr;
  bool output_open = false;
  bool input_open = false;
  std::thread thread;
  std::atomic<bool> stop_requested{false};
  std::atomic<int64_t> device_samples{0};  // samples the device has run
  std::atomic<int64_t> late_buffers{0};    // paced: buffers finished after their time
  std::string error;             // why an open failed
};

// Fills the operation table; nothing is opened yet.
void file_device_init(FILE_DEVICE* device, const FILE_DEVICE_SETTINGS& settings);

// Reads a soloist file whole: a headerless ".48k"/".raw" at 48 kHz, or
// anything libsndfile reads (mixed to mono; at another rate converted as
// an imported take is). False with `error`.
bool read_soloist_file(const std::string& path, std::vector<int16_t>* samples, std::string* error);
// The rate of a soloist file as it is stored: 48000 for a headerless one,
// 0 for one libsndfile cannot open.
int soloist_file_rate(const std::string& path);

// Ends the device thread and closes the output, whatever state it is in.
void file_device_close(FILE_DEVICE* device);
