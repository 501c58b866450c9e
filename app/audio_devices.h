// The audio device the window plays and rehearses on: the choice kept in
// "drivers" among the devices offered (the sound cards, then the file
// device), and what the window does through it besides a rehearsal: the
// opening clip and playing a take.
#pragma once

#include <string>
#include <vector>

// Every sound card able to record one channel and play two at 48 kHz,
// then the file device.
std::vector<std::string> offered_audio_devices();
// Sound cards are offered (not only the file device).
bool sound_cards_offered();
// A choice exists but the devices offered have changed since it was made,
// or there is none while a sound card is offered: the choice is asked for.
bool audio_device_choice_due();

// The device of this run: the current choice, else the first offered.
const std::string& window_device();
void set_window_device(const std::string& device);
bool window_device_is_sound_card();

// The device opens and closes (the file device always does). False with
// why.
bool audio_device_starts(std::string* why);

// Boost off, output up, the player's microphone volume, on the mixer of
// the window's device (nothing for the file device).
void prepare_window_mixer(const std::string& player);

// The opening clip (a stereo 48 kHz WAV) on the window's sound card, played
// to its end on the callback; false when there is no sound card or the
// clip cannot be read.
bool opening_clip_start(const std::string& wav);
bool opening_clip_playing();
void opening_clip_stop();
