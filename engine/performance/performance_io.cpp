#include "engine/performance/performance_io.h"

#include <algorithm>

#include "engine/audio/audio_state.h"
#include "engine/audio/hop_routing.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/log_ring.h"
#include "engine/performance/audio_device.h"
#include "engine/performance/performance_state.h"
#include "engine/takes/take_state.h"

bool open_take_streams(bool keep_48k) {
  // The orchestra is heard the input-minus-output offset after it is
  // rendered: that much silence first puts each of its samples beside the
  // soloist's sample it sounded with, so that the take's two files play
  // together as the room heard them.
  if ((!keep_48k || io_open(&audio.solo_48k, take_file("48k"), 2 * VOCODER_HOP)) &&
      io_open(&audio.orchestra_48o, take_file("48o"), 2 * VOCODER_HOP) &&
      io_write_lead(&audio.orchestra_48o, 2 * static_cast<int64_t>(std::max(0, refresh_offset()))))
    return true;
  close_take_streams();
  return false;
}

bool open_synthetic_soloist() { return open_hop_soloist(take_file("48k")); }

void write_take_streams() {
  refill_hop_soloist();
  for (IO_BUFF* io : {&audio.solo_48k, &audio.orchestra_48o})
    if (io->file && !io_flush(io)) interrupt_for_device(IO_DISK_STATUS);
}

void close_take_streams() {
  for (IO_BUFF* io : {&audio.solo_48k, &audio.orchestra_48o})
    if (io->file && !io_close(io)) interrupt_for_device(IO_DISK_STATUS);
  close_hop_soloist();
}

void io_thread() {
  log_line("beginning play thread at %f", now());
  // Acquire: once the devices have stopped, every block pushed is in the rings.
  while (!performance.devices_stopped.load(std::memory_order_acquire)) {
    wait_for_output_room();
    rt_log_drain();
    write_take_streams();
  }
  rt_log_drain();
  close_take_streams();
  log_line("play thread finished done_recording = %d performance_interrupted = %d",
           performance.done_recording.load() ? 1 : 0, performance.performance_interrupted.load());
  performance.playback_running = false;
}
