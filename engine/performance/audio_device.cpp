/*
 * Passes each engine call on to the function table in `performance.device`, with the table's own
 * context as the first argument. Only the two open calls and input_ended check for a missing table
 * or function; the rest assume use_audio_device has set one.
 */
#include "engine/performance/audio_device.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/performance/performance_state.h"

namespace {

const AUDIO_DEVICE& dev() { return *performance.device; }

}  // namespace

void use_audio_device(const AUDIO_DEVICE* device) { performance.device = device; }
const AUDIO_DEVICE* audio_device() { return performance.device; }

bool open_output(int rate) {
  // An unset device and a failed open log the same text.
  if (performance.device && dev().open_output(dev().context, rate)) return true;
  log_line("failed in prepare_playing");
  return false;
}

bool open_input() {
  if (performance.device && dev().open_input(dev().context)) return true;
  log_line("failed in prepare_sampling");
  return false;
}

bool begin_sampling() { return dev().begin_sampling(dev().context); }
bool frame_ready(int frame) { return dev().frame_ready(dev().context, frame); }

int32_t refresh_offset() {
  const int32_t offset = dev().refresh_offset(dev().context);
  log_line("input - output offset = %d", offset);
  set_io_offset(offset);
  return offset;
}

void wait_for_output_room() { dev().wait_for_output_room(dev().context); }
int output_position() { return dev().output_position(dev().context); }
bool output_ready(int frame) { return dev().output_ready(dev().context, frame); }
void stop_sampling() { dev().stop_sampling(dev().context); }
void stop_output() { dev().stop_output(dev().context); }
// A device without an input_ended function counts as never running out, as a microphone does.
bool input_ended() { return dev().input_ended && dev().input_ended(dev().context); }
