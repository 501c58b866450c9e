#include "app/vocoder_test.h"

#include "app/audio_devices.h"
#include "engine/audio/audio_state.h"
#include "engine/audio/orchestra_source.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/performance/vocoder_test.h"
#include "platform/audio/file_device.h"
#include "platform/audio/portaudio_device.h"

namespace {
FILE_DEVICE device;
bool device_open = false;
PORTAUDIO_DEVICE card;
bool card_open = false;
ORCHESTRA_SOURCE source;
}  // namespace

bool start_vocoder_test(float rate, std::string* error) {
  if (vocoder_test_running()) return true;
  if (audio.orchestra.form == ORCHESTRA_NONE) {
    *error = "The piece's orchestra recording is not loaded.";
    return false;
  }
  vocoder_init();
  source = orchestra_source_of(audio.orchestra);
  vocoder_set_source(&source);
  const AUDIO_DEVICE* output = nullptr;
  if (window_device_is_sound_card()) {
    PORTAUDIO_DEVICE_SETTINGS settings;
    settings.device = window_device();
    portaudio_device_init(&card, settings);
    card_open = true;
    output = &card.ops;
  } else {
    FILE_DEVICE_SETTINGS settings;
    settings.paced = true;
    file_device_init(&device, settings);
    device_open = true;
    output = &device.ops;
  }
  if (begin_vocoder_test(output, rate)) return true;
  stop_vocoder_test();
  *error = "Couldn't access audio device.";
  return false;
}

void change_vocoder_test_rate(float rate) { set_vocoder_test_rate(rate); }

void stop_vocoder_test() {
  end_vocoder_test();
  if (device_open) file_device_close(&device);
  device_open = false;
  if (card_open) portaudio_device_close(&card);
  card_open = false;
}

bool vocoder_test_playing() { return vocoder_test_running(); }

float vocoder_test_position() { return vocoder.orchestra_time.load(); }
