#include "engine/performance/take_after.h"

#include "engine/audio/audio_state.h"
#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/performance/performance_state.h"
#include "engine/takes/parse_files.h"
#include "engine/takes/take_state.h"

void set_take_aligner(TAKE_ALIGNER aligner) { performance.take_aligner = aligner; }

int align_after_take() {
  audio.recording.frames = performance.take_frames;
  log_line("take %s: %d frames", take.name, performance.take_frames);
  // The audio first: whatever the alignment does, the take is kept.
  if (!write_take_audio(take_file("raw")) || !write_take_orchestra(take_file("ork"))) {
    log_line("couldn't write the audio of take %s", take.name);
    return 0;
  }
  write_parse();
  if (!performance.take_aligner || !performance.take_aligner()) return 0;
  write_parse();
  return 1;
}
