#include "engine/audio/downsample.h"

#include <cmath>
#include <cstring>

#include "engine/audio/audio_format.h"
#include "engine/core/stop.h"

namespace {

constexpr int HALF = DOWNSAMPLE_TAPS / 2;
constexpr int MASK = DOWNSAMPLE_RING - 1;
static_assert((DOWNSAMPLE_RING & MASK) == 0, "the ring index wraps with a mask");

// The first block's first output is centred 12 samples before it (zeros),
// which is what makes 1536 inputs give 256 outputs from the very start.
constexpr int FIRST_CENTRE = DOWNSAMPLE_RING - 12;
// Input may run this far ahead of the centre: one more sample would
// overwrite history that the oldest tap still needs.
constexpr int OVERRUN_DISTANCE = DOWNSAMPLE_RING - HALF;

}  // namespace

void downsampler_init(DOWNSAMPLER* d) {
  // A bare sinc low-pass at 4 kHz (no window), with the historical value of pi.
  const double pi = 3.14159;
  for (int k = 0; k < DOWNSAMPLE_TAPS; ++k) {
    int i = k - HALF;
    double x = pi * i / DECIMATION;
    d->taps[k] = static_cast<float>(i == 0 ? 1.0 / DECIMATION : std::sin(x) / x / DECIMATION);
  }
  std::memset(d->ring, 0, sizeof d->ring);
  d->write = 0;
  d->centre = FIRST_CENTRE;
}

int filtered_downsample(DOWNSAMPLER* d, const int16_t* input, int count, int block_number,
                        int16_t* out) {
  if (block_number == 0) {
    std::memset(d->ring, 0, sizeof d->ring);
    d->centre = FIRST_CENTRE;
    d->write = 0;
  }
  for (int n = 0; n < count; ++n) {
    d->ring[d->write] = sample_to_float(input[n]);
    d->write = (d->write + 1) & MASK;
    if (d->write == ((d->centre + OVERRUN_DISTANCE) & MASK))
      stop_program("circ buff not big enought in filtered_downsample");
  }
  int produced = 0;
  for (;;) {
    int oldest = (d->centre - HALF) & MASK;
    // An output needs every sample from centre - 18 to centre + 17; it
    // waits while the write index is among them (not arrived yet).
    if (((d->write - oldest) & MASK) < DOWNSAMPLE_TAPS) break;
    float sum = 0;
    if (oldest + DOWNSAMPLE_TAPS <= DOWNSAMPLE_RING) {
      const float* x = d->ring + oldest;
      for (int k = 0; k < DOWNSAMPLE_TAPS; ++k) sum += d->taps[k] * x[k];
    } else {
      for (int k = 0; k < DOWNSAMPLE_TAPS; ++k) sum += d->taps[k] * d->ring[(oldest + k) & MASK];
    }
    out[produced++] = float_to_sample(sum);
    d->centre = (d->centre + DECIMATION) & MASK;
  }
  return produced;
}
