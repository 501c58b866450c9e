// The device operations the engine calls. A back-end (platform/audio: the
// callback back-end on a sound card, the file device) fills one AUDIO_DEVICE
// table; the engine reaches it only through the free functions below.
#pragma once

#include <cstdint>

struct AUDIO_DEVICE {
  void* context = nullptr;
  bool (*open_output)(void* context, int rate) = nullptr;
  bool (*open_input)(void* context) = nullptr;
  bool (*begin_sampling)(void* context) = nullptr;
  bool (*frame_ready)(void* context, int frame) = nullptr;
  int32_t (*refresh_offset)(void* context) = nullptr;  // input minus output, 48 kHz samples
  void (*wait_for_output_room)(void* context) = nullptr;
  int (*output_position)(void* context) = nullptr;  // whole analysis frames played
  bool (*output_ready)(void* context, int frame) = nullptr;
  // Once stop_output and stop_sampling have both returned, the device runs
  // no more callbacks: the take's rings then have no producer left.
  void (*stop_sampling)(void* context) = nullptr;
  void (*stop_output)(void* context) = nullptr;
  // A soloist that comes from a file runs out; a microphone never does.
  bool (*input_ended)(void* context) = nullptr;
};

// The back-end a performance uses; the caller keeps the table alive.
void use_audio_device(const AUDIO_DEVICE* device);
const AUDIO_DEVICE* audio_device();

// Each logs the device layer's failure text and returns false on failure.
bool open_output(int rate);  // "failed in prepare_playing"
bool open_input();           // "failed in prepare_sampling"
bool begin_sampling();
bool frame_ready(int frame);
// Asks the device for the input-minus-output offset, prints it and puts it
// on the performance clock.
int32_t refresh_offset();
void wait_for_output_room();
int output_position();
bool output_ready(int frame);
void stop_sampling();
void stop_output();
bool input_ended();
