#include "engine/audio/audio_state.h"

// 64 MB of recording buffer in static storage: its pages cost memory only
// once written.
AUDIO_STATE audio;

AUDIO_STATE::AUDIO_STATE() { downsampler_init(&solo_downsampler); }

void audio_reset() {
  if (audio.solo_48k.file) io_close(&audio.solo_48k);
  if (audio.orchestra_48o.file) io_close(&audio.orchestra_48o);
  audio.recording.frames = 0;
  audio.orchestra = ORCHESTRA_AUDIO{};
  downsampler_init(&audio.solo_downsampler);
  orchestra_copy_reset(&audio.orchestra_copy);
}
