// The user's choice of audio device, kept in "drivers" in the data root.
//
// The list offered is every device able to record one channel and play two
// at 48 kHz ("host API: device name", PortAudio's order), then the file
// device. The file's first line is the chosen entry; the lines after it are
// the list as offered at the time of the choice, without its last entry. A
// list that has changed since (another count, any name different) asks for
// the choice again.
#pragma once

#include <string>
#include <vector>

constexpr const char* FILE_DEVICE_ENTRY = "File device (no sound card)";

// Shown when no device can run a live performance.
constexpr const char* NO_DEVICE_MESSAGE =
    "Tembrook requires an audio device, though you don't have any audio device that can record and play at "
    "48000 Hz yet.  See program help for more information.";

// Shown when JACK is wanted but PortAudio offers none of its devices.
constexpr const char* JACK_NOT_REACHABLE =
    "The JACK server is not reachable, so its devices are not offered.  Start it (for example "
    "\"jackd -d alsa\", or from QjackCtl) as the user who runs Tembrook, then try again; or choose "
    "another device.";

// `wanted` (a device named on the command line, or the choice kept) is
// one of JACK's, and no JACK device is offered: its server is not running
// or not reachable.
bool jack_unreachable(const std::string& wanted, const std::vector<std::string>& offered);

// The message for a device that cannot be had: the JACK server's when JACK
// was wanted, else that there is no device at all.
std::string missing_device_message(const std::string& wanted, const std::vector<std::string>& offered);

struct DEVICE_CHOICE {
  bool exists = false;  // "drivers" was there and readable
  std::string chosen;
  std::vector<std::string> stored;  // the list then, without its last entry
};

// The sound-card devices followed by the file device.
std::vector<std::string> offered_devices(const std::vector<std::string>& sound_cards);

std::string drivers_path();
DEVICE_CHOICE read_device_choice(const std::string& path);
// Whole or not at all. False when the file cannot be written.
bool write_device_choice(const std::string& path, const std::string& chosen, const std::vector<std::string>& offered);

// The stored list is the one offered now and the choice is in it.
bool choice_is_current(const DEVICE_CHOICE& choice, const std::vector<std::string>& offered);

// An entry by its number in the list (from 1) or by name: the exact name,
// else the one entry whose name holds the word (any case). False with why.
bool pick_device(const std::string& word, const std::vector<std::string>& offered, std::string* chosen,
                 std::string* why);
