#include "app/vocoder_test.h"

#include "engine/audio/audio_state.h"
#include "engine/audio/orchestra_source.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/performance/vocoder_test.h"
#include "platform/audio/file_device.h"

namespace {
FILE_DEVICE device;
bool device_open = false;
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
  FILE_DEVICE_SETTINGS settings;
  settings.paced = true;
  file_device_init(&device, settings);
  device_open = true;
  if (begin_vocoder_test(&device.ops, rate)) return true;
  stop_vocoder_test();
  *error = "Couldn't access audio device.";
  return false;
}

void change_vocoder_test_rate(float rate) { set_vocoder_test_rate(rate); }

void stop_vocoder_test() {
  end_vocoder_test();
  if (device_open) file_device_close(&device);
  device_open = false;
}

bool vocoder_test_playing() { return vocoder_test_running(); }

float vocoder_test_position() { return vocoder.orchestra_time.load(); }
