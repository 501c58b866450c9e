/*
 * Brings a mono float recording to the device rate in place with libsamplerate's one-shot
 * converter. Audio already at that rate, or empty, is left untouched, and a rate below 1 fails
 * before the converter runs.
 */
#include "engine/audio/rate_convert.h"

#include <cmath>

#include "engine/audio/audio_format.h"
#include "engine/audio/resampling.h"

bool convert_to_48k(std::vector<float>* samples, int rate, std::string* failure) {
  if (rate == DEVICE_RATE || samples->empty()) return true;
  if (rate < 1) {
    *failure = "a sample rate of " + std::to_string(rate) + " Hz";
    return false;
  }
  const double ratio = static_cast<double>(DEVICE_RATE) / rate;
  // The output buffer holds the input length times the ratio, rounded up, plus 16 frames of slack.
  // For example, 44100 samples at 44.1 kHz give 48000 + 16 slots.
  std::vector<float> out(static_cast<size_t>(std::ceil(samples->size() * ratio)) + 16);
  SRC_DATA d{};
  d.data_in = samples->data();
  d.input_frames = static_cast<long>(samples->size());
  d.data_out = out.data();
  d.output_frames = static_cast<long>(out.size());
  d.src_ratio = ratio;
  if (int err = src_simple(&d, RESAMPLER_QUALITY, 1)) {
    *failure = src_strerror(err);
    return false;
  }
  // Only the frames the converter actually produced are kept.
  out.resize(static_cast<size_t>(d.output_frames_gen));
  samples->swap(out);
  return true;
}
