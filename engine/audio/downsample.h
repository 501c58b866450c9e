// The 48 kHz to 8 kHz conversion of the soloist's input.
//
// Real-time: filtered_downsample runs in the audio callback; it allocates
// nothing, takes no lock and never touches the disk.
#pragma once

#include <cstdint>

constexpr int DOWNSAMPLE_TAPS = 36;      // h(-18) .. h(17)
constexpr int DOWNSAMPLE_RING = 4096;    // floats of history

struct DOWNSAMPLER {
  float taps[DOWNSAMPLE_TAPS];  // taps[k] is h(k - 18)
  float ring[DOWNSAMPLE_RING];
  int write = 0;   // where the next input sample goes
  int centre = 0;  // input index of the next output's centre tap
};

// Fills the taps (once, at start-up) and clears the history.
void downsampler_init(DOWNSAMPLER* d);

// Appends `count` 48 kHz samples and writes every 8 kHz sample they
// complete to `out`; returns how many. Block number 0 starts a recording:
// 1536 samples then give exactly 256 outputs, the first block included.
// More input than the ring holds stops the program.
int filtered_downsample(DOWNSAMPLER* d, const int16_t* input, int count, int block_number,
                        int16_t* out);
