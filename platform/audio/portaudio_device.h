// The callback back-end on a sound card: a PortAudio stream behind the
// engine's device operations. Full duplex at 48 kHz, one input and two
// outputs; whatever buffer the host gives goes through the engine's callback
// model (1024-sample blocks, the first block's input dropped, the output
// level check). The input-minus-output offset is the stream's reported input
// and output latency. Underflows and overflows are counted and logged from
// the playback thread; a stream that dies or a device that vanishes ends the
// performance with code 2 and "Couldn't access audio device.", or, when it
// was the JACK server that went away, with JACK_SERVER_STOPPED.
#pragma once

#include <mutex>
#include <string>

#include "engine/performance/audio_device.h"
#include "platform/audio/pa_stream.h"

constexpr const char* DEVICE_LOST = "Couldn't access audio device.";
// The musician can do something about this one, and Tembrook need not be
// restarted for it: the next stream finds the new server.
constexpr const char* JACK_SERVER_STOPPED =
    "The JACK server stopped during the rehearsal.  Start it again (for example \"jackd -d alsa\", or from "
    "QjackCtl), then rehearse again: Tembrook finds the new server without a restart.";

struct PORTAUDIO_DEVICE_SETTINGS {
  std::string device;         // "host API: device name"
  int frames_per_buffer = 0;  // 0: the host's choice
};

struct PORTAUDIO_DEVICE {
  PORTAUDIO_DEVICE_SETTINGS settings;
  AUDIO_DEVICE ops;
  PA_STREAM stream;
  bool input_wanted = false;
  // The io thread watches the stream while the recording thread may close
  // it; neither is the callback.
  std::mutex watch;
  bool lost = false;  // the stream died during the performance
};

// Fills the operation table; nothing is opened yet.
void portaudio_device_init(PORTAUDIO_DEVICE* device, const PORTAUDIO_DEVICE_SETTINGS& settings);

// Closes the stream whatever state it is in.
void portaudio_device_close(PORTAUDIO_DEVICE* device);
