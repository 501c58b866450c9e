/*
 * Records the microphone at 8 kHz while playing a prepared mono 48 kHz signal to both outputs, all
 * from one stream callback, and lets another thread analyse the recording frame by frame.
 * recorder_start resets the state and sizes the buffer before the stream opens, so the callback
 * only writes into memory it already has. The callback publishes `written` and `played` with
 * release; the readers load them with acquire, so every sample below `written` is complete when it
 * is read. Each frame is analysed over a two-frame window.
 */
#include "platform/audio/level_recorder.h"

#include <algorithm>

#include "engine/audio/audio_format.h"
#include "platform/audio/input_level.h"

namespace {

constexpr int PIECE = 1024;  // the downsampler's history holds a few of these

void record_process(void* user, const int16_t* input, float* left, float* right, int n) {
  LEVEL_RECORDER* r = static_cast<LEVEL_RECORDER*>(user);
  int32_t pos = r->written.load(std::memory_order_relaxed);
  for (int done = 0; input && done < n; done += PIECE) {
    const int count = std::min(PIECE, n - done);
    // Reserves one output beyond count / DECIMATION; once the buffer is full, later input is
    // dropped but playback goes on.
    if (pos + count / DECIMATION + 1 > static_cast<int32_t>(r->solo_8k.size())) break;  // full: the test ends
    pos += filtered_downsample(&r->down, input + done, count, r->blocks++, r->solo_8k.data() + pos);
  }
  r->written.store(pos, std::memory_order_release);
  const int64_t at = r->played.load(std::memory_order_relaxed);
  const int64_t length = static_cast<int64_t>(r->play.size());
  // Past the end of `play` the outputs keep the zeros they came with, so the rest is silence.
  for (int i = 0; i < n && at + i < length; ++i) left[i] = right[i] = sample_to_float(r->play[at + i]);
  // Clamped to the length, so recorder_playing turns false exactly when the signal has all been
  // played.
  r->played.store(std::min(at + n, length), std::memory_order_release);
}

// The window of frame f: the previous frame and this one.
const int16_t* window_of(const LEVEL_RECORDER& r, int frame) {
  // Frame 0 has no previous frame: its window starts at sample 0, the same as frame 1's.
  const int start = std::max(0, (frame - 1) * FRAME_SAMPLES);
  return r.solo_8k.data() + start;
}

}  // namespace

bool recorder_start(LEVEL_RECORDER* r, const std::string& device, int max_frames, std::vector<int16_t> play) {
  downsampler_init(&r->down);
  r->solo_8k.assign(static_cast<size_t>(max_frames + 2) * FRAME_SAMPLES, 0);
  r->written = 0;
  r->blocks = 0;
  r->play = std::move(play);
  r->played = 0;
  PA_STREAM_SETTINGS settings;
  settings.device = device;
  if (!pa_stream_open(&r->stream, settings, record_process, r)) return false;
  if (!pa_stream_start(&r->stream)) {
    pa_stream_close(&r->stream);
    return false;
  }
  return true;
}

int recorder_frames(const LEVEL_RECORDER& r) {
  // A frame's window reaches one frame ahead of it being counted, as frame
  // ready does for the live path.
  const int32_t written = r.written.load(std::memory_order_acquire);
  // Example: with three frames' worth of samples written, two frames are counted.
  return std::max(0, written / FRAME_SAMPLES - 1);
}

float recorder_frame_peak(const LEVEL_RECORDER& r, int frame) { return frame_peak(window_of(r, frame)); }

double recorder_frame_energy(const LEVEL_RECORDER& r, int frame) {
  const int16_t* w = window_of(r, frame);
  double mean = 0, energy = 0;
  // The window's mean is taken out first, so a DC offset adds no energy.
  for (int i = 0; i < 2 * FRAME_SAMPLES; ++i) mean += w[i] / 65536.0;
  mean /= 2 * FRAME_SAMPLES;
  for (int i = 0; i < 2 * FRAME_SAMPLES; ++i) energy += (w[i] / 65536.0 - mean) * (w[i] / 65536.0 - mean);
  return energy;
}

bool recorder_playing(const LEVEL_RECORDER& r) {
  return r.played.load(std::memory_order_acquire) < static_cast<int64_t>(r.play.size());
}

bool recorder_alive(LEVEL_RECORDER* r) { return pa_stream_alive(&r->stream); }

void recorder_stop(LEVEL_RECORDER* r) { pa_stream_close(&r->stream); }
