// A PortAudio stream at 48 kHz with 16-bit samples at the engine's edge.
//
// PortAudio reaches ALSA (a sound card, or PulseAudio and PipeWire through
// their ALSA devices); JACK is reached through its own library (see
// jack_stream.h), under the name PortAudio gives it. A device is named
// "host API: device name".
// The stream hands its process function mono 16-bit input (from float32,
// clipped) and takes engine floats (full scale 0.5) for the left and right
// outputs, which it puts out as 16-bit values.
//
// Real-time entry point: the PortAudio callback (pa_callback in the .cpp)
// and the process function it calls: no allocation, no locks, no disk, no
// logging but through the log ring. Counters cross threads as atomics with
// one writer, the callback.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio_format.h"

typedef void PaStream;
typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

constexpr int PA_MAX_FRAMES = 8192;  // a larger host buffer is handed over in parts

// PortAudio with the sound system's own chatter kept off the terminal.
// Reference counted; every acquire wants a release. False with the reason.
bool pa_acquire(std::string* error);
void pa_release();

// Every device able to record one channel and play two at 48 kHz in one
// stream, as "host API: device name", in PortAudio's order.
std::vector<std::string> usable_devices();

// The stream's blocks, whoever calls them (PortAudio's callback or JACK's
// process function): converts, calls `process` in parts of at most
// PA_MAX_FRAMES and counts. Real-time.
struct PA_STREAM;
void pa_stream_run_block(PA_STREAM* s, const float* in, float* out_left, float* out_right, unsigned long frames,
                         bool underflow, bool overflow);

// input, left, right: `n` samples. `input` is null when the stream records
// nothing; left and right come zeroed.
using PA_PROCESS = void (*)(void* user, const int16_t* input, float* left, float* right, int n);

struct PA_STREAM_SETTINGS {
  std::string device;        // "host API: device name"
  int inputs = 1;            // 0 or 1
  int outputs = 2;           // 0 or 2
  int frames_per_buffer = 0;  // 0: whatever the host prefers
};

struct PA_STREAM {
  PaStream* stream = nullptr;
  PA_PROCESS process = nullptr;
  void* user = nullptr;
  int inputs = 0;
  int outputs = 0;
  bool jack = false;  // on a JACK server, through jack_stream
  jack_client_t* jack_client = nullptr;
  jack_port_t* jack_in = nullptr;
  jack_port_t* jack_out[2] = {nullptr, nullptr};
  std::string jack_device;                  // the JACK client played to and recorded from
  std::atomic<bool> jack_gone{false};       // the server shut down under the stream
  std::atomic<bool> jack_running{false};    // started: the process function runs the blocks
  std::atomic<bool> jack_xrun{false};       // set by the server's xrun notice, taken by the next callback
  int32_t input_latency = 0;   // 48 kHz samples, as the stream reports them
  int32_t output_latency = 0;
  std::atomic<int64_t> callbacks{0};
  std::atomic<int64_t> frames{0};
  std::atomic<int64_t> underflows{0};  // callbacks flagged with an underflow
  std::atomic<int64_t> overflows{0};   // callbacks flagged with an overflow
  std::atomic<int64_t> xruns{0};       // callbacks flagged with either
  std::atomic<int32_t> largest_buffer{0};
  std::atomic<int32_t> smallest_buffer{0};
  std::atomic<long> callback_thread{0};  // its Linux thread id, from the first callback
  bool started = false;
  std::string error;

  // Checked outside the callback (pa_stream_alive).
  int64_t last_callbacks = 0;
  int64_t stalled_since_ns = 0;
  int64_t logged_xruns = 0;
  bool realtime_asked = false;

  // Conversions between PortAudio's float32 and the engine's samples.
  int16_t in16[PA_MAX_FRAMES] = {};
  float left[PA_MAX_FRAMES] = {};
  float right[PA_MAX_FRAMES] = {};
};

// Opens the named device. False with `error` set (and logged).
bool pa_stream_open(PA_STREAM* s, const PA_STREAM_SETTINGS& settings, PA_PROCESS process, void* user);
bool pa_stream_start(PA_STREAM* s);
// False once the stream has ended without being stopped (a stream error, a
// device or server that vanished) or its callbacks stopped coming for two
// seconds. Logs new xruns. Once the callback has run, asks real-time
// scheduling for its thread (PortAudio's own on ALSA; JACK's already is).
// Not for the callback.
bool pa_stream_alive(PA_STREAM* s);
int64_t pa_stream_xruns(const PA_STREAM& s);
inline bool pa_stream_is_open(const PA_STREAM& s) { return s.stream != nullptr || s.jack_client != nullptr; }
// Stops and closes whatever state the stream is in. A stream whose device
// vanished may never answer a stop: that is left behind after two seconds
// and PortAudio is not terminated again in this process (a JACK stream's
// client is simply let go).
void pa_stream_close(PA_STREAM* s);
