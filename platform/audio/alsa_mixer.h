// The system's mixer through alsa-lib's simple mixer, on the card behind
// the chosen device: the microphone's volume (and mute at 0 %), every boost
// control at its minimum, the output volume. What to set is planned from
// the card's controls by plain functions; a card without a mixer or without
// such controls is logged and left as it is, and the work goes on.
#pragma once

#include <string>
#include <vector>

// One simple-mixer control as the card describes it.
struct MIXER_CONTROL {
  std::string name;
  bool capture_volume = false;
  bool capture_switch = false;
  bool playback_volume = false;
  bool playback_switch = false;
  long capture_min = 0, capture_max = 0;
  long playback_min = 0, playback_max = 0;
  long capture_value = 0, playback_value = 0;  // the first channel's, as read
};

enum class MIXER_FIELD { CAPTURE_VOLUME, CAPTURE_SWITCH, PLAYBACK_VOLUME, PLAYBACK_SWITCH };

struct MIXER_SETTING {
  std::string name;
  MIXER_FIELD field;
  long value;
};

bool is_boost(const std::string& name);  // holds "Boost" or "boost"

// Every capture volume but the boosts to percent = trunc(fraction x 100) of
// its range, and every capture switch off exactly at 0 %.
std::vector<MIXER_SETTING> mic_volume_plan(const std::vector<MIXER_CONTROL>& controls, float fraction);
// Every boost control's volumes at their minimum.
std::vector<MIXER_SETTING> boost_plan(const std::vector<MIXER_CONTROL>& controls);
// The master at its maximum and switched on, the PCM at the fraction (the
// master at the fraction when there is no PCM).
std::vector<MIXER_SETTING> out_volume_plan(const std::vector<MIXER_CONTROL>& controls, float fraction);

// The mixer for a device "host API: device name": "hw:N" for an ALSA card
// named "... (hw:N,M)", else "default" (PulseAudio, PipeWire, JACK).
std::string mixer_for_device(const std::string& device);

// The controls of a mixer; false (logged) when it cannot be opened.
bool read_mixer_controls(const std::string& mixer, std::vector<MIXER_CONTROL>* controls);

// Sets what a plan says; logs each setting, or why nothing. False when
// nothing was set.
bool apply_mixer_plan(const std::string& mixer, const std::vector<MIXER_SETTING>& plan, const char* what);

// Each logs what it changed, or why nothing; false when nothing was set.
bool set_mic_volume(const std::string& mixer, float fraction);
bool turn_off_mic_boost(const std::string& mixer);
bool set_out_volume(const std::string& mixer, float fraction);

// The start-up order: boost off, the output at full volume, the microphone
// at `mic_fraction`, each announced in the log.
void mixer_startup(const std::string& mixer, float mic_fraction);
