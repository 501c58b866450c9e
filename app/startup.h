// The start-up continuation's work outside the window: the audio levels,
// the opening clip, and whether an audio device is there to start.
#pragma once

#include <string>

// The vocoder's windows and transforms, once: the window plans them at
// start-up so that the first rehearsal does not wait for them (the
// command line plans them when a command first needs them).
void prepare_performance_tables();

// On the window's sound card: microphone boost off, output at full, the
// microphone at its level from "parms.mix"; logged as it goes.
void startup_audio_levels();

// The opening clip's WAV when "preferences" asks for it ("" when it is
// switched off or cannot be made).
std::string startup_opening_clip();

// The audio devices offered (the sound cards, then the file device).
int count_audio_devices();
// Devices changed since the choice was made (the choice is offered again).
bool new_audio_devices_exist();
constexpr const char* HEADPHONES_NOTICE =
    "The first several times you use Tembrook, listen to the program's audio output on "
    "headphones --- do not use the speakers built into your computer.  See the program "
    "documentation for details on using external speakers.";

// The one-time headphones notice: true the first time (and the marker
// file "mic_check" is made, so it is never true again).
bool headphones_notice_due();
