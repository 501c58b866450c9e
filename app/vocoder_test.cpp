/*
 * Runs the phase vocoder test. Starting picks the window's sound card, or else a paced file
 * device, points the vocoder at the loaded orchestra and begins. Stopping ends the test and closes
 * whichever device the flags in output_of_test record as open.
 */
#include "app/vocoder_test.h"

#include "app/audio_devices.h"
#include "engine/audio/audio_state.h"
#include "engine/audio/orchestra_source.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/performance/vocoder_test.h"
#include "platform/audio/file_device.h"
#include "platform/audio/portaudio_device.h"

namespace {

// What the test plays on and from, from its start until it stops; stopping
// closes whichever back-end it opened.
struct VOCODER_TEST_OUTPUT {
  FILE_DEVICE file;
  bool file_open = false;
  PORTAUDIO_DEVICE card;
  bool card_open = false;
  ORCHESTRA_SOURCE source;
};
VOCODER_TEST_OUTPUT output_of_test;

}  // namespace

bool start_vocoder_test(float rate, std::string* error) {
  // Already running: returns true and leaves the rate unchanged.
  if (vocoder_test_running()) return true;
  if (audio.orchestra.form == ORCHESTRA_NONE) {
    *error = "The piece's orchestra recording is not loaded.";
    return false;
  }
  vocoder_init();
  VOCODER_TEST_OUTPUT& t = output_of_test;
  // The source lives in a file-level struct, so the address given to the vocoder stays valid after
  // this function returns.
  t.source = orchestra_source_of(audio.orchestra);
  vocoder_set_source(&t.source);
  const AUDIO_DEVICE* output = nullptr;
  if (window_device_is_sound_card()) {
    PORTAUDIO_DEVICE_SETTINGS settings;
    settings.device = window_device();
    portaudio_device_init(&t.card, settings);
    t.card_open = true;
    output = &t.card.ops;
  } else {
    FILE_DEVICE_SETTINGS settings;
    settings.paced = true;
    file_device_init(&t.file, settings);
    t.file_open = true;
    output = &t.file.ops;
  }
  if (begin_vocoder_test(output, rate)) return true;
  // On failure, stopping closes the device that was just opened and resets its flag.
  stop_vocoder_test();
  *error = "Couldn't access audio device.";
  return false;
}

void change_vocoder_test_rate(float rate) { set_vocoder_test_rate(rate); }

void stop_vocoder_test() {
  end_vocoder_test();
  VOCODER_TEST_OUTPUT& t = output_of_test;
  if (t.file_open) file_device_close(&t.file);
  t.file_open = false;
  if (t.card_open) portaudio_device_close(&t.card);
  t.card_open = false;
}

bool vocoder_test_playing() { return vocoder_test_running(); }

float vocoder_test_position() { return vocoder.orchestra_time.load(); }
