/*
 * Opens, runs, watches and closes audio streams through PortAudio for ALSA devices, and hands JACK
 * devices to jack_stream. A process-wide count keeps PortAudio initialised while any stream or
 * device listing uses it, and every failure path gives back the reference it took. Whichever
 * library calls back, pa_stream_run_block converts each block to and from 16-bit engine samples
 * and updates atomic counters; pa_stream_alive reads them from another thread to log xruns and to
 * notice streams that ended or stalled. Closing runs on a helper thread with a two-second limit,
 * and a stream that never closes pins PortAudio for the rest of the process.
 */
#include "platform/audio/pa_stream.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <pa_jack.h>
#include <portaudio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/audio/audio_format.h"
#include "engine/core/log.h"
#include "engine/core/realtime.h"
#include "platform/audio/jack_stream.h"

namespace {

// PortAudio is initialised once for the process while anyone uses it.
struct PA_SESSION {
  // Guards both `users` and `left_behind`, so acquire, release and a close that gives up never
  // race.
  std::mutex lock;
  int users = 0;
  // A stream whose device vanished may hang any later call into PortAudio's
  // teardown (JACK's host API waits for a server that is gone): once one was
  // left behind, PortAudio stays initialised for the rest of the process.
  bool left_behind = false;
};
PA_SESSION session;

// ALSA and JACK print to standard error while PortAudio probes devices that
// are not there; their lines go to the log instead.
void alsa_to_log(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  // vsnprintf truncates longer messages to fit.
  char text[256];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  log_line("alsa: %s (%s:%d %s, %d)", text, file, line, function, err);
}

void jack_to_log(const char* text) { log_line("jack: %s", text); }
// Installed while Pa_Initialize runs, so that probing the renamed, absent server prints nothing.
void jack_quiet(const char*) {}

int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// An index without device or host info gives an empty name.
std::string device_name(PaDeviceIndex i) {
  const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
  const PaHostApiInfo* host = info ? Pa_GetHostApiInfo(info->hostApi) : nullptr;
  if (!info || !host) return "";
  return std::string(host->name) + ": " + info->name;
}

PaStreamParameters parameters(PaDeviceIndex device, int channels, bool input) {
  const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
  PaStreamParameters p{};
  p.device = device;
  p.channelCount = channels;
  p.sampleFormat = paFloat32 | paNonInterleaved;
  // About one 1024-sample buffer, as the engine's callback works in; a host
  // that needs more gets more.
  const double device_low = input ? info->defaultLowInputLatency : info->defaultLowOutputLatency;
  // At 48 kHz the floor is 1024 / 48000, about 21.3 ms, so a device reporting 5 ms is asked for
  // 21.3 ms.
  p.suggestedLatency = std::max(device_low, 1024.0 / DEVICE_RATE);
  p.hostApiSpecificStreamInfo = nullptr;
  return p;
}

int pa_callback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                PaStreamCallbackFlags flags, void* user) {
  PA_STREAM* s = static_cast<PA_STREAM*>(user);
  // Non-interleaved buffers arrive as arrays of per-channel pointers; only channel 0 of the input
  // is used, and out[1] exists because outputs is 0 or 2.
  const float* const* in = s->inputs > 0 ? static_cast<const float* const*>(input) : nullptr;
  float* const* out = s->outputs > 0 ? static_cast<float* const*>(output) : nullptr;
  pa_stream_run_block(s, in ? in[0] : nullptr, out ? out[0] : nullptr, out ? out[1] : nullptr, frames,
                      flags & (paInputUnderflow | paOutputUnderflow), flags & (paInputOverflow | paOutputOverflow));
  // Always continues; the stream ends only through close or a host error.
  return paContinue;
}

void fail(PA_STREAM* s, const std::string& why) {
  s->error = why;
  log_line("%s", why.c_str());
}

}  // namespace

void pa_stream_run_block(PA_STREAM* s, const float* in, float* out_left, float* out_right, unsigned long frames,
                         bool underflow, bool overflow) {
  // The thread is the audio API's: another thread asks real-time for it.
  if (s->callback_thread.load(std::memory_order_relaxed) == 0)
    s->callback_thread.store(static_cast<long>(syscall(SYS_gettid)), std::memory_order_relaxed);
  // Relaxed is enough: the callback is the only writer, and readers only need eventual counts.
  if (underflow) s->underflows.fetch_add(1, std::memory_order_relaxed);
  if (overflow) s->overflows.fetch_add(1, std::memory_order_relaxed);
  // JACK flags one xrun as both.
  if (underflow || overflow) s->xruns.fetch_add(1, std::memory_order_relaxed);
  for (unsigned long done = 0; done < frames;) {
    // Example: a 20000-frame host buffer is handed over as 8192, 8192 and 3616.
    const int n = static_cast<int>(std::min<unsigned long>(frames - done, PA_MAX_FRAMES));
    // PortAudio's full scale is 1.0, the engine's 0.5.
    if (in)
      for (int i = 0; i < n; ++i) s->in16[i] = float_to_sample(0.5f * in[done + i]);
    // Zeroed each part, so a process function that writes nothing plays silence.
    for (int i = 0; i < n; ++i) s->left[i] = s->right[i] = 0;
    s->process(s->user, in ? s->in16 : nullptr, s->left, s->right, n);
    if (out_left) {
      // 16 bits at the engine's edge, on output as on input.
      for (int i = 0; i < n; ++i) {
        // The 16-bit value divided by 32768 brings the engine's 0.5 full scale back to about
        // PortAudio's 1.0.
        out_left[done + i] = float_to_sample(s->left[i]) / 32768.0f;
        out_right[done + i] = float_to_sample(s->right[i]) / 32768.0f;
      }
    }
    done += n;
  }
  const int32_t n = static_cast<int32_t>(frames);
  // A plain load-then-store is enough with this single writer.
  if (n > s->largest_buffer.load(std::memory_order_relaxed)) s->largest_buffer.store(n, std::memory_order_relaxed);
  const int32_t smallest = s->smallest_buffer.load(std::memory_order_relaxed);
  // Zero means no block yet, so the first block always sets it.
  if (smallest == 0 || n < smallest) s->smallest_buffer.store(n, std::memory_order_relaxed);
  s->frames.fetch_add(n, std::memory_order_relaxed);
  // Release pairs with the acquire in pa_stream_alive, which makes the counts before it visible
  // there.
  s->callbacks.fetch_add(1, std::memory_order_release);
}

bool pa_acquire(std::string* error) {
  std::lock_guard<std::mutex> hold(session.lock);
  // Only the first user initialises; later ones just add to the count.
  if (session.users > 0) {
    ++session.users;
    return true;
  }
  snd_lib_error_set_handler(alsa_to_log);
  jack_set_error_function(jack_to_log);
  jack_set_info_function(jack_to_log);
  // JACK is reached through its own library (jack_stream.h): PortAudio's
  // JACK host API looks for a server that does not exist and stays out.
  const char* server = std::getenv("JACK_DEFAULT_SERVER");
  const std::string named = server ? server : "";
  // PortAudio's JACK host API starts against a server name that does not exist; the caller's
  // setting is restored straight after Pa_Initialize.
  setenv("JACK_DEFAULT_SERVER", "tembrook-portaudio-without-jack", 1);
  jack_set_error_function(jack_quiet);
  jack_set_info_function(jack_quiet);
  PaJack_SetClientName("tembrook");
  const PaError e = Pa_Initialize();
  if (server)
    setenv("JACK_DEFAULT_SERVER", named.c_str(), 1);
  else
    unsetenv("JACK_DEFAULT_SERVER");
  if (e != paNoError) {
    if (error) *error = std::string("couldn't start PortAudio: ") + Pa_GetErrorText(e);
    log_line("couldn't start PortAudio: %s", Pa_GetErrorText(e));
    return false;
  }
  // PortAudio's JACK host API sets its own functions while it starts.
  jack_set_error_function(jack_to_log);
  jack_set_info_function(jack_to_log);
  ++session.users;
  return true;
}

void pa_release() {
  std::lock_guard<std::mutex> hold(session.lock);
  if (session.users == 0) return;
  // Once a stream was left behind, Pa_Terminate is never called again.
  if (--session.users == 0 && !session.left_behind) Pa_Terminate();
  // Keeps the count at one at least, so a later acquire only counts and never initialises
  // PortAudio a second time.
  if (session.left_behind) session.users = std::max(session.users, 1);
}

std::vector<std::string> usable_devices() {
  std::vector<std::string> names;
  // Takes its own reference for the listing; JACK clients are added after it is released, through
  // JACK's library.
  if (!pa_acquire(nullptr)) return names;
  for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
    // At least one input and two output channels, then the exact format at DEVICE_RATE is checked.
    if (!info || info->maxInputChannels < 1 || info->maxOutputChannels < 2) continue;
    const PaStreamParameters in = parameters(i, 1, true);
    const PaStreamParameters out = parameters(i, 2, false);
    if (Pa_IsFormatSupported(&in, &out, DEVICE_RATE) == paFormatIsSupported) names.push_back(device_name(i));
  }
  pa_release();
  // Where PortAudio would list them: after ALSA's.
  for (const std::string& jack : jack_devices()) names.push_back(jack);
  return names;
}

namespace {

// A PA_STREAM may be opened again (the latency probe's is static), so each open starts the counts
// from zero.
void reset_counters(PA_STREAM* s) {
  s->callbacks = 0;
  s->frames = 0;
  s->underflows = 0;
  s->overflows = 0;
  s->xruns = 0;
  s->largest_buffer = 0;
  s->smallest_buffer = 0;
  s->last_callbacks = 0;
  s->logged_xruns = 0;
  s->callback_thread = 0;
  s->realtime_asked = false;
  s->started = false;
}

}  // namespace

bool pa_stream_open(PA_STREAM* s, const PA_STREAM_SETTINGS& settings, PA_PROCESS process, void* user) {
  s->error.clear();
  // JACK devices skip pa_acquire altogether, and their outputs are always two.
  if (is_jack_device(settings.device)) {
    s->process = process;
    s->user = user;
    s->inputs = settings.inputs;
    s->outputs = 2;
    s->jack = true;
    reset_counters(s);
    return jack_stream_open(s, settings);
  }
  if (!pa_acquire(&s->error)) return false;
  PaDeviceIndex device = paNoDevice;
  for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i)
    if (device_name(i) == settings.device) device = i;
  if (device == paNoDevice) {
    fail(s, "no audio device \"" + settings.device + "\"");
    // Gives back the reference taken above, as every failure below does.
    pa_release();
    return false;
  }
  s->process = process;
  s->user = user;
  s->inputs = settings.inputs;
  s->outputs = settings.outputs;
  s->jack = false;
  reset_counters(s);
  const PaStreamParameters in = parameters(device, settings.inputs, true);
  const PaStreamParameters out = parameters(device, settings.outputs, false);
  const unsigned long frames =
      settings.frames_per_buffer > 0 ? static_cast<unsigned long>(settings.frames_per_buffer) : paFramesPerBufferUnspecified;
  PaStream* stream = nullptr;
  const PaError e = Pa_OpenStream(&stream, settings.inputs > 0 ? &in : nullptr, settings.outputs > 0 ? &out : nullptr,
                                  DEVICE_RATE, frames, paClipOff | paDitherOff, pa_callback, s);
  if (e != paNoError) {
    std::string why = std::string("couldn't open ") + settings.device + ": " + Pa_GetErrorText(e);
    if (e == paUnanticipatedHostError) why += std::string(" (") + Pa_GetLastHostErrorInfo()->errorText + ")";
    fail(s, why);
    pa_release();
    return false;
  }
  s->stream = stream;
  const PaStreamInfo* info = Pa_GetStreamInfo(stream);
  // Seconds turned into rounded samples: 0.02 s gives 960.
  s->input_latency = settings.inputs > 0 ? static_cast<int32_t>(info->inputLatency * DEVICE_RATE + 0.5) : 0;
  s->output_latency = settings.outputs > 0 ? static_cast<int32_t>(info->outputLatency * DEVICE_RATE + 0.5) : 0;
  log_line("audio device %s open: %d in, %d out, %.0f Hz, latency in %d out %d samples", settings.device.c_str(),
           settings.inputs, settings.outputs, info->sampleRate, s->input_latency, s->output_latency);
  return true;
}

bool pa_stream_start(PA_STREAM* s) {
  // A JACK stream whose open failed has no client and falls through to the null `stream`,
  // returning false.
  if (s->jack && s->jack_client) {
    if (!jack_stream_start(s)) return false;
    s->started = true;
    // The stall clock starts here, so a device that never calls back is reported after two
    // seconds.
    s->stalled_since_ns = steady_ns();
    return true;
  }
  if (!s->stream) return false;
  const PaError e = Pa_StartStream(s->stream);
  if (e != paNoError) {
    fail(s, std::string("couldn't start the audio device: ") + Pa_GetErrorText(e));
    return false;
  }
  s->started = true;
  s->stalled_since_ns = steady_ns();
  return true;
}

int64_t pa_stream_xruns(const PA_STREAM& s) { return s.xruns.load(); }

bool pa_stream_alive(PA_STREAM* s) {
  if (!(s->stream || s->jack_client) || !s->started) return false;
  const int64_t xruns = pa_stream_xruns(*s);
  if (xruns != s->logged_xruns) {
    log_line("audio device xruns: %lld underflows, %lld overflows", static_cast<long long>(s->underflows.load()),
             static_cast<long long>(s->overflows.load()));
    s->logged_xruns = xruns;
  }
  const long callback_thread = s->callback_thread.load(std::memory_order_relaxed);
  // Asked once, and only on PortAudio; JACK's thread is already real-time.
  if (!s->jack && !s->realtime_asked && callback_thread != 0) {
    s->realtime_asked = true;
    request_realtime_for(callback_thread, "audio callback", CALLBACK_PRIORITY);
  }
  // Pa_IsStreamActive gives 1 while running; 0 or a negative error both count as ended.
  if (s->jack ? !jack_stream_alive(s) : Pa_IsStreamActive(s->stream) != 1) {
    log_line("the audio stream ended by itself");
    return false;
  }
  const int64_t callbacks = s->callbacks.load(std::memory_order_acquire);
  const int64_t t = steady_ns();
  // Any new callback resets the stall clock; otherwise two seconds without one end the stream.
  if (callbacks != s->last_callbacks) {
    s->last_callbacks = callbacks;
    s->stalled_since_ns = t;
    return true;
  }
  if (t - s->stalled_since_ns > 2'000'000'000) {
    log_line("no audio from the device for 2 s");
    return false;
  }
  return true;
}

void pa_stream_close(PA_STREAM* s) {
  if (s->jack) {
    s->started = false;
    jack_stream_close(s);
    return;
  }
  if (!s->stream) return;
  PaStream* stream = s->stream;
  // Cleared first, so pa_stream_is_open is false at once and a second close returns early.
  s->stream = nullptr;
  s->started = false;
  // Closing runs beside this thread so that a device that will never answer
  // cannot hold the performance's end.
  auto closed = std::make_shared<std::atomic<bool>>(false);
  std::thread closer([stream, closed] {
    Pa_AbortStream(stream);
    Pa_CloseStream(stream);
    closed->store(true);
  });
  const int64_t give_up = steady_ns() + 2'000'000'000;
  while (!closed->load() && steady_ns() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (closed->load()) {
    closer.join();
    pa_release();
    return;
  }
  // The detached thread may still finish; its PortAudio reference is never given back, and
  // `left_behind` stops any later terminate.
  closer.detach();
  log_line("the audio device did not close; it is left behind");
  std::lock_guard<std::mutex> hold(session.lock);
  session.left_behind = true;
}
