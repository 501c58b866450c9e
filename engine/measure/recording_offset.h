// Where a known recording lies in a take that heard it: a soloist's file
// played into the microphone (through a cable, or a JACK connection) starts
// at some sample of the take's ".48k". Found from the loudness envelopes,
// then to the sample by correlation.
#pragma once

#include <cstdint>
#include <vector>

// The sample of `take` at which sample 0 of `known` lies (negative when the
// take began after it). False when the two share no sound.
bool locate_recording(const std::vector<int16_t>& take, const std::vector<int16_t>& known, int64_t* at);
