// A recording at another rate brought to the engine's 48 kHz, with
// libsamplerate's best converter: the one conversion every recording that
// comes in goes through (an imported take, a soloist played in as the
// microphone), so that the same file sounds the same either way.
#pragma once

#include <string>
#include <vector>

// Converts `samples` (mono, at `rate` Hz) to 48 kHz in place. False, with
// libsamplerate's reason, when it cannot.
bool convert_to_48k(std::vector<float>* samples, int rate, std::string* failure);
