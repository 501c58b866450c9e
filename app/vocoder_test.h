// The phase vocoder test from the window (the hidden "PhaseVoc" command):
// the loaded piece's orchestra at a rate set by hand on the output device.
#pragma once

#include <string>

// The output device: the sound card chosen, else the file device (the
// orchestra is then rendered at the pace of a sound card and not heard).
// False with `error` when it cannot start.
bool start_vocoder_test(float rate, std::string* error);
void change_vocoder_test_rate(float rate);
void stop_vocoder_test();
bool vocoder_test_playing();
// Seconds into the orchestra recording the test has reached.
float vocoder_test_position();
