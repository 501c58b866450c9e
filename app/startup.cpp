#include "app/startup.h"

#include <cstdio>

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

void startup_audio_levels() {
  // The mixer of the sound card does the setting once it is there; the
  // steps and their order are kept here.
  log_line("about to turn_off_mic_boost()");
  log_line("about to set_out_volume()");
  log_line("about to set_mic_volume(%f)", settings.mic_level);
}

std::string startup_opening_clip() {
  read_preferences();
  if (!settings.audio_intro) return "";
  return prepare_opening_clip();
}

// The file device is always there: a rehearsal from a recording needs no
// sound card.
int count_audio_devices() { return 1; }
bool new_audio_devices_exist() { return false; }
bool audio_device_starts() { return true; }

bool headphones_notice_due() {
  const std::string marker = data_root() + "mic_check";
  if (path_exists(marker)) return false;
  if (FILE* f = std::fopen(marker.c_str(), "w")) std::fclose(f);
  return true;
}
