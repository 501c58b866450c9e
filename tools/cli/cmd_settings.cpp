// tembrook-cli settings: where the data lives and the settings in force.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "engine/core/paths.h"
#include "engine/core/settings.h"
#include "tools/cli/commands.h"

namespace {

// What a command that writes would find there.
const char* data_root_state() {
  struct stat st;
  std::string bare = data_root().substr(0, data_root().size() - 1);  // "/" would follow a link
  // The checks run in order: missing, then not a folder, then not writable. The first that applies
  // is reported, and "" means a writable folder exists.
  if (::stat(bare.c_str(), &st) != 0) return " (not created yet)";
  if (!S_ISDIR(st.st_mode)) return " (not a folder)";
  // `access` is asked with the full root path and checks write permission for the process's real
  // user.
  if (::access(data_root().c_str(), W_OK) != 0) return " (read-only)";
  return "";
}

}  // namespace

int cmd_settings(const std::vector<std::string>& words) {
  // The command takes no words at all. Any word gets the usage message and status 2.
  if (!words.empty()) {
    std::fprintf(stderr, "usage: tembrook-cli settings\n");
    return 2;
  }
  std::printf("data root: %s%s\n", data_root().c_str(), data_root_state());
  std::printf("installation data: %s\n", install_data_dir().c_str());
  std::printf("input rate: %.1f Hz, output rate: %.1f Hz\n", settings.input_sr, settings.output_sr);
  // Each mix mode prints one line, named from `mix_mode_names` at the same index as
  // `settings.mix`.
  for (int m = 0; m < NUM_MIX_MODES; ++m)
    std::printf("Output Mix of %s: volume %.3f balance %.3f pan %.3f\n", mix_mode_names[m],
                settings.mix[m].volume, settings.mix[m].balance, settings.mix[m].pan);
  std::printf("tuning: %.2f Hz\n", settings.tuning);
  std::printf("accompaniment on: %s\n", settings.accomp_on_speakers ? "speakers" : "headphones");
  std::printf("sampling rate: %s\n", settings.rate_48k ? "48 kHz" : "8 kHz");
  std::printf("delay before a performance: %d s\n", settings.delay_secs);
  std::printf("microphone level: %.3f\n", settings.mic_level);
  return 0;
}
