// The audio library's face: the audio a piece and a take hold, the
// vocoder and its rate control, and what is rendered or exported from them.
// Filters, transforms and rings stay inside.
#pragma once

#include "engine/audio/audio_format.h"      // rates, frame and hop sizes
#include "engine/audio/audio_state.h"       // `audio`: the recording and the orchestra
#include "engine/audio/count_in.h"          // the count-in's clicks before the soloist's entry
#include "engine/audio/downsample.h"        // the soloist from 48 kHz to 8 kHz, for a recording of its own
#include "engine/audio/hop_routing.h"       // where an output hop goes
#include "engine/audio/ogg_decode.h"        // a piece's ".ogg" into its ".raw"
#include "engine/audio/opening_clip.h"      // the opening clip, decoded once
#include "engine/audio/oracle_render.h"     // a take's accompaniment from its alignment
#include "engine/audio/orchestra_source.h"  // the orchestra recording as the vocoder reads it
#include "engine/audio/phase_vocoder.h"     // the vocoder
#include "engine/audio/piece_audio.h"       // a piece's orchestra audio and ".tap"
#include "engine/audio/rate_control.h"      // the playback rate and the accompaniment range
#include "engine/audio/rate_convert.h"      // a recording at another rate to 48 kHz
#include "engine/audio/solo_readahead.h"    // a 48 kHz recording read ahead for a callback
#include "engine/audio/stereo_mix.h"        // soloist and orchestra into two channels
#include "engine/audio/real_fft.h"          // the FFT plans, kept between runs
#include "engine/audio/stretch_render.h"    // the orchestra stretched to a file
#include "engine/audio/take_audio.h"        // a take's audio files
#include "engine/audio/wav_export.h"        // a take as a stereo WAV
