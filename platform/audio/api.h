// The device layer's face: the devices that implement the engine's device
// operations, the choice among them, the mixer and the input level.
#pragma once

#include "platform/audio/alsa_mixer.h"        // the system mixer: microphone, boost, output volumes
#include "platform/audio/device_choice.h"     // the device chosen ("drivers") among those offered
#include "platform/audio/file_device.h"       // a device of files: a rehearsal without a sound card
#include "platform/audio/input_level.h"       // the meter, the volume steps, the set-up tests' scores
#include "platform/audio/latency_probe.h"     // the round trip measured with clicks
#include "platform/audio/level_recorder.h"    // the recording callback of the set-up tests
#include "platform/audio/pa_stream.h"         // PortAudio streams and the devices it offers
#include "platform/audio/portaudio_device.h"  // the sound card behind the engine's device operations
#include "platform/audio/take_player.h"       // a take played on the sound card
