// A take's 8 kHz signals in memory (the recording buffer) and their files:
// ".raw" (the soloist as the score follower hears it) and ".ork" (the
// orchestra as it sounded, frame-aligned with ".raw"), and the conversion
// of a take's ".48k" into the 8 kHz soloist.
#pragma once

#include <cstdint>
#include <string>

constexpr int64_t RECORDING_BYTES = 32000000;  // 2000 s of 8 kHz audio
constexpr int RECORDING_SAMPLES = static_cast<int>(RECORDING_BYTES / 2);
constexpr int RECORDING_FRAMES = RECORDING_SAMPLES / 256;

// Written by the real-time side, read by the score follower and the
// display below the current frame count.
struct RECORDING {
  int16_t solo[RECORDING_SAMPLES];
  int16_t orchestra[RECORDING_SAMPLES];
  int32_t frames = 0;  // whole analysis frames of the soloist
};

// Reads a take's ".raw" into the soloist buffer and sets the frame count.
// Returns the number of whole frames, or -1 (after "couldn't open %s") when
// the file cannot be opened. A file of RECORDING_BYTES or more stops the
// program with "%s too long" before anything is read.
int read_take_audio(const std::string& path);
// The same for a take's ".ork", into the orchestra buffer; the frame count
// is left alone.
int read_take_orchestra(const std::string& path);

// The take in the buffers is `frames` long (a performance's count, or a
// recovered take cut to what reached the disk); samples past it no longer
// count.
void set_recording_length(int32_t frames);

// The first `frames` x 256 samples of each buffer, whole or not at all.
bool write_take_audio(const std::string& path);
bool write_take_orchestra(const std::string& path);

// The orchestra's 8 kHz copy of the first `frames` analysis frames of a
// ".48o" file (every sixth sample's average, as during the take) into the
// orchestra buffer; frames the file does not hold are silence. Returns the
// frames read whole, or -1 when it cannot be opened.
int reduce_48o_to_8k(const std::string& path, int frames);

// Converts a whole ".48k" file, 1536 samples (one analysis frame) at a
// time, into the soloist buffer; sets and returns the frame count, or -1
// when it cannot be opened. A trailing part-frame is dropped.
int convert_48k_to_8k(const std::string& path);
