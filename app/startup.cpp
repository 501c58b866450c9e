#include "app/startup.h"

#include <cstdio>

#include "app/audio_devices.h"
#include "app/settings_files.h"
#include "engine/audio/opening_clip.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"

void prepare_performance_tables() {
  static bool prepared = false;
  if (prepared) return;
  vocoder_init();
  prepared = true;
}

void startup_audio_levels() { prepare_window_mixer(""); }

std::string startup_opening_clip() {
  read_preferences();
  if (!settings.audio_intro) return "";
  return prepare_opening_clip();
}

// The file device is always offered: a take can be looked at, and a
// recording rehearsed, without a sound card.
int count_audio_devices() { return static_cast<int>(offered_audio_devices().size()); }
bool new_audio_devices_exist() { return audio_device_choice_due(); }

bool headphones_notice_due() {
  const std::string marker = data_root() + "mic_check";
  if (path_exists(marker)) return false;
  if (FILE* f = open_to_append(marker)) std::fclose(f);
  return true;
}
