/*
 * Settles the sound device the window uses for the run and plays the opening clip through it.
 * window_device fixes the device once, from the saved choice while it is still among those
 * offered, and caches it in device_of_run until set_window_device replaces it. The other functions
 * ask it whether a sound card is in use and do nothing for the file device. The opening clip is
 * read whole into the one global CLIP_PLAYER. Its atomic frame counter is advanced by the stream
 * callback and read by opening_clip_playing on the window's thread.
 */
#include "app/audio_devices.h"

#include <atomic>
#include <cstdio>
#include <optional>
#include <vector>

#include <sndfile.h>

#include "app/settings_files.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/read_file.h"
#include "platform/audio/alsa_mixer.h"
#include "platform/audio/device_choice.h"
#include "platform/audio/pa_stream.h"

namespace {

// The device the window uses this run: the saved choice while it is still
// offered, else the first offered, until the user picks another.
std::optional<std::string> device_of_run;

// The clip, whole in memory; the callback reads it, the window's thread
// watches how far it got.
struct CLIP_PLAYER {
  PA_STREAM stream;
  std::vector<int16_t> samples;  // interleaved stereo
  std::atomic<int64_t> next{0};  // the next stereo frame
  bool open = false;
};
// A single global player, so only one clip exists at a time.
CLIP_PLAYER clip;

// Real-time: plain reads of the clip already in memory.
void clip_process(void*, const int16_t*, float* left, float* right, int n) {
  // Once at passes the last frame the loop stops and next stays at the frame count, which
  // opening_clip_playing reads as the end.
  const int64_t frames = static_cast<int64_t>(clip.samples.size() / 2);
  int64_t at = clip.next.load(std::memory_order_relaxed);
  for (int i = 0; i < n; ++i, ++at) {
    if (at >= frames) break;
    // Dividing by 65536 maps the int16 range to about -0.5..0.5: 32767 gives 0.49998.
    left[i] = clip.samples[2 * at] / 65536.0f;
    right[i] = clip.samples[2 * at + 1] / 65536.0f;
  }
  // Relaxed order suffices because only the counter is shared: samples are replaced only in
  // opening_clip_start, after opening_clip_stop has closed the stream.
  clip.next.store(at, std::memory_order_relaxed);
}

// The clip's samples as interleaved stereo (a mono file on both sides).
bool read_stereo_wav(const std::string& path, std::vector<int16_t>* out) {
  SF_INFO info{};
  const int fd = open_fd_to_read(path);
  // SF_TRUE hands the descriptor to libsndfile, so sf_close below closes it as well.
  SNDFILE* f = fd < 0 ? nullptr : sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
  if (!f) return false;
  // Only a file already at the device rate, with one or two channels and at least one frame, is
  // accepted; no resampling or mixing down happens here.
  bool ok = info.samplerate == DEVICE_RATE && (info.channels == 1 || info.channels == 2) && info.frames > 0;
  if (ok) {
    std::vector<int16_t> read(static_cast<size_t>(info.frames) * info.channels);
    ok = sf_readf_short(f, read.data(), info.frames) == info.frames;
    // A stereo file is moved in as it is; each mono sample is written to both the left and right
    // slot, so 3 mono samples become 6.
    if (info.channels == 2) {
      *out = std::move(read);
    } else {
      out->resize(read.size() * 2);
      for (size_t i = 0; i < read.size(); ++i) (*out)[2 * i] = (*out)[2 * i + 1] = read[i];
    }
  }
  sf_close(f);
  return ok;
}

}  // namespace

std::vector<std::string> offered_audio_devices() { return offered_devices(usable_devices()); }

bool sound_cards_offered() { return offered_audio_devices().size() > 1; }

bool audio_device_choice_due() {
  const std::vector<std::string> offered = offered_audio_devices();
  if (offered.size() < 2) return false;  // only the file device: nothing to choose
  return !choice_is_current(read_device_choice(drivers_path()), offered);
}

const std::string& window_device() {
  if (!device_of_run) {
    const std::vector<std::string> offered = offered_audio_devices();
    const DEVICE_CHOICE choice = read_device_choice(drivers_path());
    // A saved choice counts only when choice_is_current accepts it against the list offered now;
    // otherwise the first offered device is used, and the result is kept so the lists are not read
    // again.
    device_of_run = choice_is_current(choice, offered) ? choice.chosen : offered.front();
  }
  return *device_of_run;
}

void set_window_device(const std::string& device) {
  device_of_run = device;
}

bool window_device_is_sound_card() { return window_device() != FILE_DEVICE_ENTRY; }

// Opens a stream with one input, two outputs and a callback that does nothing, then closes it at
// once; only opening is tested, not starting.
bool audio_device_starts(std::string* why) {
  if (!window_device_is_sound_card()) return true;
  PA_STREAM probe;
  PA_STREAM_SETTINGS s;
  s.device = window_device();
  s.inputs = 1;
  s.outputs = 2;
  if (!pa_stream_open(&probe, s, [](void*, const int16_t*, float*, float*, int) {}, nullptr)) {
    *why = probe.error;
    return false;
  }
  pa_stream_close(&probe);
  return true;
}

void prepare_window_mixer(const std::string& player) {
  if (!window_device_is_sound_card()) return;
  int percent = -1;
  // The player's saved level is used only when it reads and lies within 0..100 (70 becomes 0.70);
  // an empty player, a failed read or a value out of range falls back to the global setting.
  const float mic = !player.empty() && read_mic_level(player, &percent) && percent >= 0 && percent <= 100
                        ? percent / 100.0f
                        : settings.mic_level;
  mixer_startup(mixer_for_device(window_device()), mic);
}

bool opening_clip_start(const std::string& wav) {
  // Any clip still open is closed first, so no stream reads clip.samples while they are replaced.
  opening_clip_stop();
  if (!window_device_is_sound_card() || !read_stereo_wav(wav, &clip.samples)) return false;
  clip.next = 0;
  PA_STREAM_SETTINGS s;
  s.device = window_device();
  s.inputs = 0;
  s.outputs = 2;
  if (!pa_stream_open(&clip.stream, s, clip_process, nullptr)) return false;
  // open is set before starting so that opening_clip_stop closes the stream when the start fails.
  clip.open = true;
  if (!pa_stream_start(&clip.stream)) {
    opening_clip_stop();
    return false;
  }
  return true;
}

bool opening_clip_playing() {
  // Playing needs the stream open, frames left and the stream alive; reaching the frame count ends
  // it even while the stream still runs.
  return clip.open && clip.next.load(std::memory_order_relaxed) < static_cast<int64_t>(clip.samples.size() / 2) &&
         pa_stream_alive(&clip.stream);
}

void opening_clip_stop() {
  // Closing only when open lets this be called repeatedly and before any clip was started.
  if (clip.open) pa_stream_close(&clip.stream);
  clip.open = false;
}
