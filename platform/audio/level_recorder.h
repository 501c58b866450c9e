// The recording callback of the set-up tests (loudness, feedback, sound
// check, calibration): the microphone captured from the first buffer on and
// reduced to 8 kHz, while the output plays a given 48 kHz recording (the
// balance check) or silence. The recording stays in memory; nothing is
// written.
//
// Real-time entry point: the process function in the .cpp (no allocation,
// no locks, no disk). `written` is published with release after the
// samples below it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/downsample.h"
#include "platform/audio/pa_stream.h"

struct LEVEL_RECORDER {
  PA_STREAM stream;
  DOWNSAMPLER down;
  std::vector<int16_t> solo_8k;  // preallocated for the longest test
  std::atomic<int32_t> written{0};
  int32_t blocks = 0;
  std::vector<int16_t> play;     // mono, to both outputs; empty: silence
  std::atomic<int64_t> played{0};
};

// Opens and starts the device; false with the stream's error.
bool recorder_start(LEVEL_RECORDER* r, const std::string& device, int max_frames, std::vector<int16_t> play = {});
// Whole analysis frames captured so far.
int recorder_frames(const LEVEL_RECORDER& r);
// The meter's peak of frame f: the 512 samples ending with it.
float recorder_frame_peak(const LEVEL_RECORDER& r, int frame);
// The energy of frame f (sum of squares of its 512-sample window).
double recorder_frame_energy(const LEVEL_RECORDER& r, int frame);
bool recorder_playing(const LEVEL_RECORDER& r);
bool recorder_alive(LEVEL_RECORDER* r);
void recorder_stop(LEVEL_RECORDER* r);
