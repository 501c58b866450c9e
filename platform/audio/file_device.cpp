/*
 * Implements the file device's operation table over one FILE_DEVICE. fd_open_output opens the
 * optional WAV. fd_open_input reads the soloist again only when its identity changed, and it sets
 * where the soloist starts. fd_begin_sampling needs the output open and no thread running; it then
 * starts run_device on its own thread. That thread feeds the soloist through device_process one
 * buffer at a time and writes what was played. It also publishes device_samples for
 * fd_input_ended. stop_requested ends the thread; fd_stop_output and file_device_close join it
 * before closing the WAV.
 */
#include "platform/audio/file_device.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <span>

#include "engine/audio/audio_format.h"
#include "engine/audio/rate_convert.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/read_file.h"
#include "engine/core/realtime.h"
#include "engine/performance/device_callback.h"

namespace {

FILE_DEVICE* self(void* context) { return static_cast<FILE_DEVICE*>(context); }

bool fd_open_output(void* context, int rate) {
  FILE_DEVICE* d = self(context);
  if (rate != DEVICE_RATE) return false;
  if (!d->settings.output.empty()) {
    SF_INFO info{};
    info.samplerate = DEVICE_RATE;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    d->out = sf_open(d->settings.output.c_str(), SFM_WRITE, &info);
    if (!d->out) {
      d->error = "couldn't create " + d->settings.output;
      log_line("%s", d->error.c_str());
      return false;
    }
    // With clipping on, floats beyond full scale are clipped when libsndfile writes them as 16-bit
    // PCM.
    sf_command(d->out, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  }
  d->output_open = true;
  callback_device_reset(false);
  log_line("file device out open okay sr = %d buffer = %d", rate, d->settings.buffer_samples);
  return true;
}

// The file as it is now: its name, size and time, so that a file written
// again is read again.
std::string file_identity(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  const auto time = std::filesystem::last_write_time(path, ec).time_since_epoch().count();
  // Any change of path, size or write time gives a different text, so fd_open_input reads the file
  // again.
  return path + "\n" + std::to_string(ec ? 0 : size) + "\n" + std::to_string(ec ? 0 : time);
}

// The soloist from where the device starts.
std::span<const int16_t> soloist_played(const FILE_DEVICE* d) {
  // soloist_from is clamped to the soloist's size in fd_open_input, so this subspan stays in
  // range.
  return std::span<const int16_t>(d->soloist).subspan(static_cast<size_t>(d->soloist_from));
}

// Samples the input plays: the silence before the soloist, then the soloist.
int64_t input_length(const FILE_DEVICE* d) {
  return d->soloist_silence + static_cast<int64_t>(soloist_played(d).size());
}

bool fd_open_input(void* context) {
  FILE_DEVICE* d = self(context);
  // An empty path gives an empty identity. It differs from a kept file's identity, which clears
  // the samples; otherwise nothing is read. Either way the input is silence.
  const std::string identity = d->settings.soloist.empty() ? "" : file_identity(d->settings.soloist);
  if (identity != d->soloist_read) {
    d->soloist_read.clear();
    d->soloist.clear();
    if (!d->settings.soloist.empty() && !read_soloist_file(d->settings.soloist, &d->soloist, &d->error)) {
      // soloist_read was cleared above and stays empty, so the next open tries the file again.
      d->soloist.clear();
      log_line("%s", d->error.c_str());
      return false;
    }
    d->soloist_read = identity;
  }
  // soloist_start 4800 skips the first 4800 samples and plays no silence. A soloist_start of -9600
  // skips nothing and plays 9600 samples (0.2 s) of silence first.
  d->soloist_from = std::clamp<int64_t>(d->settings.soloist_start, 0, d->soloist.size());
  d->soloist_silence = std::max<int64_t>(0, -d->settings.soloist_start);
  d->input_open = true;
  callback_device_reset(true);
  log_line("file device in open okay: %s, %.2f s", d->settings.soloist.c_str(),
           input_length(d) / double(DEVICE_RATE));
  return true;
}

// The simulated sound card: one buffer at a time through the callback,
// then to the file, the clock either paced or free.
void run_device(FILE_DEVICE* d) {
  // Paced, it keeps time as a sound card would: the hops are rendered here.
  if (d->settings.paced) request_realtime("playback", PLAYBACK_PRIORITY);
  const int n = d->settings.buffer_samples;
  const int32_t delay = std::max(0, d->settings.offset);
  std::vector<int16_t> in(n);
  std::vector<float> left(n), right(n), frames(2 * n);
  // Output is heard `delay` samples after its callback: the file starts with
  // that much silence, and the soloist is mixed at the time it was played.
  std::vector<float> lead(2 * static_cast<size_t>(delay), 0.0f);
  // `delay` stereo frames of zeros come first, so each buffer written later lands at the time it
  // is heard.
  if (d->out && delay > 0) sf_writef_float(d->out, lead.data(), delay);
  const auto start = std::chrono::steady_clock::now();
  const std::span<const int16_t> solo = soloist_played(d);
  // Maps a device position to a soloist sample. With silence 9600, position 9600 is the soloist's
  // first sample; positions before it or past its end give 0.
  const auto input_at = [solo, silence = d->soloist_silence](int64_t p) -> int16_t {
    p -= silence;
    return p >= 0 && p < static_cast<int64_t>(solo.size()) ? solo[p] : 0;
  };
  for (int64_t k = 0; !d->stop_requested.load(std::memory_order_acquire); ++k) {
    const int64_t pos = k * n;
    // A sound card would not wait; waiting here makes the take the same at
    // any clock speed, and a paced run counts the wait as lateness.
    while (!performance_caught_up() && !d->stop_requested.load(std::memory_order_acquire))
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (d->stop_requested.load(std::memory_order_acquire)) break;
    // The input buffer is filled even when the input is closed; device_process is then given null
    // instead.
    for (int i = 0; i < n; ++i) in[i] = input_at(pos + i);
    device_process(d->input_open ? in.data() : nullptr, left.data(), right.data(), n);
    // Stored with release after the buffer is processed; fd_input_ended reads it with acquire.
    d->device_samples.store(pos + n, std::memory_order_release);
    if (d->out) {
      for (int i = 0; i < n; ++i) {
        // Output of device position p sits at file position p + delay, so it is mixed with the
        // soloist played at that moment. With delay 2048, the first output sample meets input
        // sample 2048.
        const int64_t heard = pos + i + delay;
        const float s = d->settings.mix_soloist ? sample_to_float(input_at(heard)) : 0.0f;
        // Engine samples are full scale at 0.5; the file's floats at 1.0.
        frames[2 * i] = 2 * (left[i] + s);
        frames[2 * i + 1] = 2 * (right[i] + s);
      }
      sf_writef_float(d->out, frames.data(), n);
    }
    if (d->settings.paced) {
      // Each buffer is due at its last sample's time after `start`. With n = 1024, buffer 0 is due
      // at 1024 / 48000 s, about 21.3 ms. A buffer finished after that counts as late, and
      // sleep_until then returns at once.
      const auto due = start + std::chrono::nanoseconds((pos + n) * 1000000000LL / DEVICE_RATE);
      if (std::chrono::steady_clock::now() > due) d->late_buffers.fetch_add(1, std::memory_order_relaxed);
      std::this_thread::sleep_until(due);
    }
  }
}

bool fd_begin_sampling(void* context) {
  FILE_DEVICE* d = self(context);
  // Refused before fd_open_output or while a thread still runs, so two begins never start two
  // threads.
  if (!d->output_open || d->thread.joinable()) return false;
  d->stop_requested = false;
  d->device_samples = 0;
  d->late_buffers = 0;
  start_clock();
  d->thread = std::thread(run_device, d);
  return true;
}

int32_t fd_refresh_offset(void* context) { return std::max(0, self(context)->settings.offset); }

void end_thread(FILE_DEVICE* d) {
  d->stop_requested.store(true, std::memory_order_release);
  if (d->thread.joinable()) d->thread.join();
}

void fd_stop_sampling(void* context) {
  FILE_DEVICE* d = self(context);
  // With the output still open the thread keeps the clock running. Only the input stops, because
  // input_open is now false.
  if (!d->output_open) end_thread(d);
  d->input_open = false;
  log_line("closing sampling");
}

void fd_stop_output(void* context) {
  FILE_DEVICE* d = self(context);
  end_thread(d);
  if (d->out) sf_close(d->out);
  d->out = nullptr;
  d->output_open = false;
}

bool fd_input_ended(void* context) {
  FILE_DEVICE* d = self(context);
  if (!d->input_open) return false;  // nothing is being recorded
  // The input ends once the device has run past the silence, the soloist and the tail. A 10 s
  // soloist with the default 1 s tail ends at 528000 samples.
  const int64_t tail = static_cast<int64_t>(d->settings.tail_secs * DEVICE_RATE);
  return d->device_samples.load(std::memory_order_acquire) >= input_length(d) + tail;
}

}  // namespace

bool read_soloist_file(const std::string& path, std::vector<int16_t>* samples, std::string* error) {
  samples->clear();
  // Headerless files are read as 16-bit samples in the machine's byte order. An odd last byte, or
  // a short read, is dropped by the resizes.
  if (path.ends_with(".48k") || path.ends_with(".raw")) {
    FILE* f = open_to_read(path.c_str(), "rb");
    if (!f) {
      *error = cannot_read(path);
      return false;
    }
    std::fseek(f, 0, SEEK_END);
    const long bytes = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    samples->resize(bytes > 0 ? bytes / 2 : 0);
    const size_t got = std::fread(samples->data(), 2, samples->size(), f);
    std::fclose(f);
    samples->resize(got);
    return true;
  }
  SF_INFO info{};
  const int fd = open_fd_to_read(path);
  if (fd < 0) {
    *error = cannot_read(path);
    return false;
  }
  // With SF_TRUE, sf_close also closes the descriptor.
  SNDFILE* f = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
  if (!f) {
    *error = "couldn't open " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  if (info.channels < 1 || info.frames < 1) {
    sf_close(f);
    *error = path + " holds no audio";
    return false;
  }
  std::vector<float> frames(static_cast<size_t>(info.frames) * info.channels);
  // A negative count from the read is taken as nothing read.
  const sf_count_t got = std::max<sf_count_t>(0, sf_readf_float(f, frames.data(), info.frames));
  sf_close(f);
  std::vector<float> mono(static_cast<size_t>(got));
  for (sf_count_t i = 0; i < got; ++i) {
    float sum = 0;
    for (int c = 0; c < info.channels; ++c) sum += frames[i * info.channels + c];
    mono[i] = sum / info.channels;
  }
  // The interleaved frames are released before the rate conversion.
  frames = {};
  std::string failure;
  if (!convert_to_48k(&mono, info.samplerate, &failure)) {
    *error = "couldn't convert " + path + " from " + std::to_string(info.samplerate) + " Hz to 48000: " + failure;
    return false;
  }
  samples->resize(mono.size());
  for (size_t i = 0; i < mono.size(); ++i)
    (*samples)[i] = float_to_sample(mono[i] / 2);  // to the engine's full scale of 0.5
  return true;
}

int soloist_file_rate(const std::string& path) {
  if (path.ends_with(".48k") || path.ends_with(".raw")) return DEVICE_RATE;
  SF_INFO info{};
  const int fd = open_fd_to_read(path);
  // Only the header is needed; the file is closed as soon as its rate is known.
  SNDFILE* f = fd < 0 ? nullptr : sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
  if (!f) return 0;
  sf_close(f);
  return info.samplerate;
}

void file_device_init(FILE_DEVICE* device, const FILE_DEVICE_SETTINGS& settings) {
  device->settings = settings;
  device->error.clear();
  if (device->settings.buffer_samples < 1) device->settings.buffer_samples = 1024;
  AUDIO_DEVICE& ops = device->ops;
  // The table is cleared and filled with the callback back-end's operations. The file device then
  // overrides the ones it implements, so every other operation is the callback back-end's.
  ops = AUDIO_DEVICE{};
  ops.context = device;
  fill_callback_operations(&ops);
  ops.open_output = fd_open_output;
  ops.open_input = fd_open_input;
  ops.begin_sampling = fd_begin_sampling;
  ops.refresh_offset = fd_refresh_offset;
  ops.stop_sampling = fd_stop_sampling;
  ops.stop_output = fd_stop_output;
  ops.input_ended = fd_input_ended;
}

void file_device_close(FILE_DEVICE* device) {
  end_thread(device);
  // The thread is joined first, so the WAV is not closed while the thread still writes to it.
  if (device->out) sf_close(device->out);
  device->out = nullptr;
  device->output_open = device->input_open = false;
}
