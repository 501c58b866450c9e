// The microphone and speaker set-up on a sound card, for the window's
// dialogs: the loudness and feedback tests, the sound check with the
// calibration of the microphone's volume steps, and the room's noise. Every
// recording stays in memory (a take would join the player's takes); the
// dialog polls the one running from a timer and stops it.
//
// Not real-time; the window's thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/listening/take_spectrum.h"
#include "engine/listening/tokens.h"
#include "platform/audio/input_level.h"

enum class SETUP_TEST { NONE, LOUDNESS, FEEDBACK, SOUND_CHECK, CALIBRATION, ROOM };

constexpr int LOUDNESS_FRAMES = 1875;  // 60 s, the loudness test's and the sound check's longest
constexpr int CALIBRATION_SETTLE = 3;  // frames after each volume change not counted
constexpr int CALIBRATION_MEASURED = 20;
constexpr int ROOM_QUIET_FRAMES = 125;  // 4 s of the room alone
constexpr int ROOM_NOISE_FRAMES = 94;   // then 3 s of noise from the speakers

constexpr const char* NOT_STRONG_ENOUGH =
    "Audio input is not strong enough.  Either increase recording volume or move microphone closer to instrument";
constexpr const char* SAMPLING_PROBLEM = "Problem accessing audio device for sampling";
constexpr const char* NO_MIC_VOLUME =
    "Tembrook cannot set this sound card's microphone volume (its mixer has none): set the microphone's "
    "level in the desktop's sound settings, or with alsamixer.";

// Starts `test` on `device` (a sound card's entry of the device list).
// FEEDBACK plays the installation's "balance_check.48k"; SOUND_CHECK sets the
// microphone to 10 % and needs the device's calibration (see below);
// CALIBRATION needs a microphone volume on the device's mixer; ROOM
// records the quiet room, then plays noise. False with the message to show.
bool setup_test_start(SETUP_TEST test, const std::string& device, std::string* why);

struct SETUP_PROGRESS {
  SETUP_TEST test = SETUP_TEST::NONE;
  bool running = false;  // false once it has ended by itself (or never ran)
  int frames = 0;
  float done = 0;        // 0 ... 1 of its longest
  float level = 0;       // the latest frame's meter level (decades below full scale)
};
// Takes in the frames recorded since the last call; the calibration steps
// the microphone's volume as it goes.
SETUP_PROGRESS setup_test_poll();

struct SETUP_RESULT {
  SETUP_TEST test = SETUP_TEST::NONE;
  bool ok = false;
  std::string message;  // why not, for the message form
  int frames = 0;
  float quantile = 0;   // 0.9 quantile of the frames' peaks (loudness, feedback, sound check)
  float score = 0;      // feedback: 0 (bad) ... 1 (good)
  int mic_percent = -1; // sound check: the microphone volume chosen
  float room_db = 0;    // room: the quiet room's level, dB below full scale
  float return_db = 0;  // room: how far below the noise played it comes back
};
// Stops the test running (the user's "Stop", or after it ended by itself)
// and works out its result: the feedback test's score uses the last
// loudness result; the sound check writes the player's "mic_level.dat" and
// sets the microphone; the calibration and the room test keep what they
// measured (below).
SETUP_RESULT setup_test_stop(const std::string& player);
bool setup_test_running();

// The loudness test's result kept for the feedback test; 0 until one ran.
float loudness_quantile();

// The orchestra the feedback test plays: the installation's
// "balance_check.48k" (48 kHz mono). False when it cannot be read.
bool read_balance_check(std::vector<int16_t>* samples);

// The calibration of the microphone's 28 volume steps for a device
// (energies), kept in the data root's "mic_calibration.dat".
std::string calibration_path();
bool read_calibration(const std::string& device, float levels[MIC_STEPS]);
bool write_calibration(const std::string& device, const float levels[MIC_STEPS]);

// Where the room measured here is kept ("background.dat" of the data root);
// the listening models use it in place of the installation's.
std::string room_background_path();
bool write_room_background(const std::vector<float>& spectrum);
