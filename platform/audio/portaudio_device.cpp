#include "platform/audio/portaudio_device.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "engine/audio/audio_format.h"
#include "engine/core/log.h"
#include "engine/core/clock.h"
#include "engine/performance/device_callback.h"
#include "engine/performance/performance_state.h"

namespace {

PORTAUDIO_DEVICE* self(void* context) { return static_cast<PORTAUDIO_DEVICE*>(context); }

void process(void*, const int16_t* input, float* left, float* right, int n) {
  device_process(input, left, right, n);
}

bool pd_open_output(void* context, int rate) {
  PORTAUDIO_DEVICE* d = self(context);
  if (rate != DEVICE_RATE) return false;
  d->input_wanted = false;
  d->lost = false;
  callback_device_reset(false);
  return true;
}

bool pd_open_input(void* context) {
  PORTAUDIO_DEVICE* d = self(context);
  d->input_wanted = true;
  callback_device_reset(true);
  return true;
}

// The stream opens when it starts, once the mode has said whether it records.
bool pd_begin_sampling(void* context) {
  PORTAUDIO_DEVICE* d = self(context);
  PA_STREAM_SETTINGS s;
  s.device = d->settings.device;
  s.inputs = d->input_wanted ? 1 : 0;
  s.outputs = 2;
  s.frames_per_buffer = d->settings.frames_per_buffer;
  if (!pa_stream_open(&d->stream, s, process, nullptr)) return false;
  if (!pa_stream_start(&d->stream)) {
    pa_stream_close(&d->stream);
    return false;
  }
  // `now` = 0 when audio begins to flow.
  start_clock();
  return true;
}

int32_t pd_refresh_offset(void* context) {
  const PA_STREAM& s = self(context)->stream;
  return s.input_latency + s.output_latency;
}

// The io thread wakes here every 50 ms to write the take behind the
// callback, and watches the stream.
void pd_wait_for_output_room(void* context) {
  PORTAUDIO_DEVICE* d = self(context);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::lock_guard<std::mutex> hold(d->watch);
  if (d->lost || !pa_stream_is_open(d->stream)) return;
  if (!pa_stream_alive(&d->stream)) {
    d->lost = true;
    const bool server_gone = d->stream.jack && d->stream.jack_gone.load(std::memory_order_acquire);
    interrupt_for_device(server_gone ? JACK_SERVER_STOPPED : DEVICE_LOST);
  }
}

void pd_stop_sampling(void*) { log_line("closing sampling"); }

// Once it returns no callback runs; it does not wait for the io thread,
// which ends after the devices have stopped.
void pd_stop_output(void* context) {
  PORTAUDIO_DEVICE* d = self(context);
  std::lock_guard<std::mutex> hold(d->watch);
  // The last check: xruns since the io thread's.
  if (pa_stream_is_open(d->stream) && !d->lost) pa_stream_alive(&d->stream);
  pa_stream_close(&d->stream);
}

bool pd_input_ended(void*) { return false; }  // a microphone plays on

}  // namespace

void portaudio_device_init(PORTAUDIO_DEVICE* device, const PORTAUDIO_DEVICE_SETTINGS& settings) {
  device->settings = settings;
  AUDIO_DEVICE& ops = device->ops;
  ops = AUDIO_DEVICE{};
  ops.context = device;
  fill_callback_operations(&ops);
  ops.open_output = pd_open_output;
  ops.open_input = pd_open_input;
  ops.begin_sampling = pd_begin_sampling;
  ops.refresh_offset = pd_refresh_offset;
  ops.wait_for_output_room = pd_wait_for_output_room;
  ops.stop_sampling = pd_stop_sampling;
  ops.stop_output = pd_stop_output;
  ops.input_ended = pd_input_ended;
}

void portaudio_device_close(PORTAUDIO_DEVICE* device) {
  std::lock_guard<std::mutex> hold(device->watch);
  pa_stream_close(&device->stream);
}
