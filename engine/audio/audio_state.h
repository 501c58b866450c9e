// The audio subsystem's state: the one instance `audio`.
#pragma once

#include "engine/audio/downsample.h"
#include "engine/audio/io_buffer.h"
#include "engine/audio/orchestra_copy.h"
#include "engine/audio/piece_audio.h"
#include "engine/audio/take_audio.h"

struct AUDIO_STATE {
  RECORDING recording;           // the take's 8 kHz soloist and orchestra
  ORCHESTRA_AUDIO orchestra;     // the loaded piece's recording
  DOWNSAMPLER solo_downsampler;  // the soloist's 48 kHz input
  ORCHESTRA_COPY orchestra_copy;
  IO_BUFF solo_48k;              // the take's ".48k"
  IO_BUFF orchestra_48o;         // the take's ".48o"

  AUDIO_STATE();  // computes the filter taps, once, at start-up
};

extern AUDIO_STATE audio;

// Closes the io buffers, forgets the piece's orchestra and the take's
// frames, and clears the converters' history. The recording buffer's
// samples are left as they are (only `frames` of them count).
void audio_reset();
