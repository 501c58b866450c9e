/*
 * Plays the open take in the window. window_playback_open fills the shared window_renderer with 48
 * kHz soloist samples, the orchestra or the marker onsets, a levelling gain and a start position.
 * window_playback_render, called from the device callback, mixes blocks from that state and
 * publishes its position through the atomic reached, which window_playback_frame reads from the
 * window's thread. If the device is opened before a take is loaded, the renderer finds an empty
 * soloist and the first callback marks playback as ended.
 */
#include "app/take_playback.h"

#include "app/audio_devices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/audio/audio_format.h"
#include "engine/audio/audio_state.h"
#include "engine/audio/stereo_mix.h"
#include "engine/audio/wav_export.h"
#include "engine/core/paths.h"
#include "engine/core/read_file.h"
#include "engine/core/settings.h"
#include "engine/takes/take_state.h"
#include "platform/audio/pa_stream.h"

WINDOW_RENDERER window_renderer;

namespace {

// How long a click marker sounds; marker_sample returns silence after this.
constexpr double CLICK_SECS = 0.012;
// How long a pluck sounds. take_level_gain also scans this many samples to find the loudest
// marker.
constexpr double PLUCK_SECS = 0.25;

bool read_raw16(const std::string& path, std::vector<int16_t>* out) {
  FILE* f = open_to_read(path.c_str(), "rb");
  if (!f) return false;
  std::fseek(f, 0, SEEK_END);
  // The file is sized by seeking to its end. Halving the byte count drops an odd trailing byte.
  const long bytes = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  out->resize(bytes > 0 ? static_cast<size_t>(bytes) / 2 : 0);
  const size_t got = std::fread(out->data(), 2, out->size(), f);
  std::fclose(f);
  // Shrinks the buffer to what fread returned, so a short read yields fewer samples. A missing
  // file returns false; an empty file returns true with no samples.
  out->resize(got);
  return true;
}

// An 8 kHz signal at 48 kHz, linearly interpolated.
std::vector<int16_t> to_48k(const int16_t* x, int64_t n) {
  // Each input sample becomes DECIMATION outputs that ramp toward the next sample, and the last
  // sample ramps toward 0. For example, with a factor of 6 (8 kHz to 48 kHz), the inputs 0 and 600
  // give 0, 100, 200, 300, 400, 500.
  std::vector<int16_t> out(static_cast<size_t>(n) * DECIMATION);
  for (int64_t i = 0; i < n; ++i) {
    const float a = x[i], b = i + 1 < n ? x[i + 1] : 0.0f;
    for (int k = 0; k < DECIMATION; ++k)
      out[static_cast<size_t>(i * DECIMATION + k)] = static_cast<int16_t>(a + (b - a) * k / DECIMATION);
  }
  return out;
}

// The marker's sound `i` samples after its onset, full scale 0.5.
float marker_sample(int64_t i, bool pluck, int pitch) {
  const double t = i / double(DEVICE_RATE);
  if (!pluck) {
    if (t >= CLICK_SECS) return 0;
    // The click is a 2 kHz sine with a peak of 0.3, decaying with a 3 ms time constant.
    return static_cast<float>(0.3 * std::exp(-t / 0.003) * std::sin(2 * M_PI * 2000 * t));
  }
  if (t >= PLUCK_SECS) return 0;
  // Converts a MIDI pitch to hertz: pitch 69 is 440 Hz and each 12 steps doubles it, so pitch 81
  // gives 880 Hz.
  const double hz = 440.0 * std::pow(2.0, (pitch - 69) / 12.0);
  const double env = std::exp(-t / 0.06);
  // The pluck is the fundamental plus a second harmonic at 0.4 of its level, decaying with a 60 ms
  // time constant.
  return static_cast<float>(0.25 * env * (std::sin(2 * M_PI * hz * t) + 0.4 * std::sin(4 * M_PI * hz * t)));
}

}  // namespace

float take_level_gain(const WINDOW_PLAYBACK& p, const MIX_MODE& mix) {
  MIX_MODE unit = mix;
  // The peak is measured at unit volume, so the mix's own volume still scales the result after
  // levelling.
  unit.volume = 1;
  float peak = 0;
  if (p.kind == MIX_SOLO_SOLO) {
    // Solo alone: the peak of the raw samples, with no stereo mix applied.
    for (const int16_t s : p.solo) peak = std::max(peak, std::fabs(sample_to_float(s)));
    return level_gain(peak);
  }
  for (size_t i = 0; i < p.solo.size(); ++i) {
    // The orchestra is added only in the solo-with-accompaniment mix and only while it has
    // samples; past its end it counts as silence.
    const float other = p.kind == MIX_SOLO_ACCOMP && i < p.orchestra.size() ? sample_to_float(p.orchestra[i]) : 0.0f;
    const STEREO s = stereo_mix(sample_to_float(p.solo[i]), other, unit);
    peak = std::max({peak, std::fabs(s.left), std::fabs(s.right)});
  }
  // Without markers, or for a silent take (peak 0), the plain levelling gain is returned, so a
  // division by zero is avoided.
  if (p.kind != MIX_SOLO_MARKERS || peak <= 0) return level_gain(peak);
  // The loudest a marker sounds in the mix, taken off the soloist's room.
  float marker = 0;
  // Scans a pluck's length at pitch 69 for either marker kind; a click returns 0 after its own,
  // shorter length.
  for (int64_t i = 0; i < static_cast<int64_t>(PLUCK_SECS * DEVICE_RATE); ++i) {
    const STEREO s = stereo_mix(0, marker_sample(i, p.pluck, 69), unit);
    marker = std::max({marker, std::fabs(s.left), std::fabs(s.right)});
  }
  const float full = level_gain(peak) * peak;  // the soloist's levelled peak alone
  // Scales the soloist so that its peak plus the marker's peak fits the levelled peak. For
  // example, a levelled peak of 0.9, a marker of 0.2 and a peak of 0.5 give (0.9 - 0.2) / 0.5 =
  // 1.4. A marker louder than the levelled peak gives 0.
  return std::max(0.0f, full - marker) / peak;
}

bool window_playback_open(const TAKE_VIEW& v, int frame) {
  WINDOW_PLAYBACK& p = window_renderer.take;
  // Resets every field, including position, next_marker and marker_start (-1).
  p = WINDOW_PLAYBACK{};
  p.kind = mix_kind(v);
  p.pluck = settings.pluck_marker != 0;
  // When the ".48k" file is missing or empty, falls back to the 8 kHz recording in memory; returns
  // false only when that is empty too.
  if (!read_raw16(take_file("48k"), &p.solo) || p.solo.empty()) {
    if (audio.recording.frames <= 0) return false;
    // The number of 8 kHz samples is frames times FRAME_SAMPLES.
    p.solo = to_48k(audio.recording.solo, static_cast<int64_t>(audio.recording.frames) * FRAME_SAMPLES);
  }
  // The orchestra is optional: if both files are missing it stays empty and the soloist plays over
  // silence.
  if (p.kind == MIX_SOLO_ACCOMP && (!read_raw16(take_file("48o"), &p.orchestra) || p.orchestra.empty())) {
    std::vector<int16_t> ork;
    if (read_raw16(take_file("ork"), &ork)) p.orchestra = to_48k(ork.data(), static_cast<int64_t>(ork.size()));
  }
  if (p.kind == MIX_SOLO_MARKERS) {
    for (int n = v.first; n <= v.last && n < v.num_notes; ++n) {
      const SOLO_NOTE& note = v.notes[n];
      // Skips notes with no frame, and skips rests unless the marker mode includes rests.
      if (note.frame <= 0 || (note_is_rest(note) && v.marker_mode != MARKERS_IN_REST)) continue;
      // The note's frame becomes a 48 kHz sample index, taken in note order.
      p.marker_at.push_back(static_cast<int64_t>(note.frame) * FRAME_SAMPLES_48K);
      int pitch = 128;
      for (int k = 0; k < note.sounding.num; ++k)
        if (note.sounding.attacked[k]) pitch = std::min(pitch, note.sounding.pitch[k]);
      // 128 is above any MIDI pitch, so the lowest attacked pitch wins. A note with no attacked
      // pitch plucks at 69.
      p.marker_pitch.push_back(pitch < 128 ? pitch : 69);
    }
  }
  p.gain = take_level_gain(p, settings.mix[p.kind]);
  // Clamped to the soloist's length: a frame past the end starts at the end, and the first render
  // returns 0.
  p.position = std::clamp<int64_t>(static_cast<int64_t>(frame) * FRAME_SAMPLES_48K, 0,
                                   static_cast<int64_t>(p.solo.size()));
  while (p.next_marker < p.marker_at.size() && p.marker_at[p.next_marker] < p.position) ++p.next_marker;
  window_renderer.reached.store(p.position, std::memory_order_relaxed);
  return true;
}

int window_playback_render(float* left, float* right, int n) {
  WINDOW_PLAYBACK& p = window_renderer.take;
  const MIX_MODE& mix = settings.mix[p.kind];
  const int64_t length = static_cast<int64_t>(p.solo.size());
  int done = 0;
  for (; done < n && p.position < length; ++done, ++p.position) {
    const float solo = p.gain * sample_to_float(p.solo[static_cast<size_t>(p.position)]);
    float other = 0;
    if (p.kind == MIX_SOLO_ACCOMP && p.position < static_cast<int64_t>(p.orchestra.size()))
      other = p.gain * sample_to_float(p.orchestra[static_cast<size_t>(p.position)]);
    if (p.kind == MIX_SOLO_MARKERS) {
      // Exact equality works because the position advances one sample at a time and the markers
      // are consumed in order.
      if (p.next_marker < p.marker_at.size() && p.marker_at[p.next_marker] == p.position) {
        p.marker_start = p.position;
        p.marker_note_pitch = p.marker_pitch[p.next_marker];
        ++p.next_marker;
      }
      // A started marker keeps sounding until the next one replaces it; marker_sample returns 0
      // once its length has passed.
      if (p.marker_start >= 0) other = marker_sample(p.position - p.marker_start, p.pluck, p.marker_note_pitch);
    }
    // Solo-only playback applies only the volume. Note that the markers in other are not
    // multiplied by gain, so they keep their own level.
    STEREO out = p.kind == MIX_SOLO_SOLO ? mono_to_stereo(solo * mix.volume) : stereo_mix(solo, other, mix);
    left[done] = out.left;
    right[done] = out.right;
  }
  // Fills the rest of the block with silence, so the device gets zeros after the end.
  for (int i = done; i < n; ++i) left[i] = right[i] = 0;
  window_renderer.reached.store(p.position, std::memory_order_relaxed);
  return done;
}

int window_playback_frame() {
  // Converts the sample position to an analysis frame by integer division.
  return static_cast<int>(window_renderer.reached.load(std::memory_order_relaxed) / FRAME_SAMPLES_48K);
}

namespace {

// The sound card the window plays a take on, open until closed; the
// callback marks where the take ran out.
struct TAKE_PLAYBACK_DEVICE {
  PA_STREAM stream;
  bool open = false;
  std::atomic<bool> ended{false};
};
TAKE_PLAYBACK_DEVICE playback_device;

// Real-time: the renderer reads the take already in memory.
void playback_process(void* user, const int16_t*, float* left, float* right, int n) {
  auto* d = static_cast<TAKE_PLAYBACK_DEVICE*>(user);
  // A short block marks the end; the window's timer learns of it through
  // take_playback_device_feed.
  if (window_playback_render(left, right, n) < n) d->ended.store(true, std::memory_order_relaxed);
}

}  // namespace

bool take_playback_device_open() {
  // Closes any earlier stream first, so at most one is open.
  take_playback_device_close();
  if (!window_device_is_sound_card()) return false;
  TAKE_PLAYBACK_DEVICE& d = playback_device;
  // Cleared before the stream opens, because the callback may set it as soon as the stream runs.
  d.ended = false;
  PA_STREAM_SETTINGS s;
  s.device = window_device();
  s.inputs = 0;
  s.outputs = 2;
  if (!pa_stream_open(&d.stream, s, playback_process, &d)) return false;
  d.open = true;
  // A failed start closes the opened stream, leaving open false.
  if (!pa_stream_start(&d.stream)) {
    take_playback_device_close();
    return false;
  }
  return true;
}

bool take_playback_device_feed() {
  TAKE_PLAYBACK_DEVICE& d = playback_device;
  // False when the device was never opened, when the take has ended, or when the stream has died.
  return d.open && !d.ended.load(std::memory_order_relaxed) && pa_stream_alive(&d.stream);
}

void take_playback_device_close() {
  TAKE_PLAYBACK_DEVICE& d = playback_device;
  if (d.open) pa_stream_close(&d.stream);
  d.open = false;
}
