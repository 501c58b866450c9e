// The phase vocoder test: the piece's orchestra recording from its start
// through the vocoder at a rate set by hand (-10 to 10 recording seconds per
// second), on an output device; no soloist, nothing recorded. It holds the
// live lock while it plays, so no performance starts meanwhile.
#pragma once

#include "engine/performance/audio_device.h"

// False after "live is locked", or after "Couldn't access audio device."
// when the output cannot be opened.
bool begin_vocoder_test(const AUDIO_DEVICE* device, float rate);
// Heard from the next hop on.
void set_vocoder_test_rate(float rate);
bool vocoder_test_running();
// Stops the output and releases the lock.
void end_vocoder_test();
