#include "engine/listening/player_models.h"

#include <sys/stat.h>


#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/read_file.h"
#include "engine/listening/background.h"
#include "engine/listening/model_files.h"

// Chooses a player's instrument and sets up its listening models, and picks which background file
// those models use. The instrument is the one chosen by the caller, else the first line of the
// installation's list. With no instrument at all, the untrained models are used. The room measured
// on this machine wins over the installation's background whenever a file of that name exists.
std::vector<std::string> installed_instruments() {
  std::vector<std::string> names;
  std::istringstream in = text_stream(install_data_dir() + "instruments");
  std::string line;
  while (std::getline(in, line)) {
    // Spaces, tabs and carriage returns are trimmed from both ends, and blank lines are skipped.
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    names.push_back(line.substr(first, line.find_last_not_of(" \t\r") - first + 1));
  }
  return names;
}

// The player's name is not used; only chosen and the installation list decide.
std::string player_instrument(const std::string&, const std::string& chosen) {
  if (!chosen.empty()) return chosen;
  std::vector<std::string> names = installed_instruments();
  return names.empty() ? "" : names.front();
}

bool use_player_listening_models(const std::string& player, const std::string& chosen) {
  std::string instrument = player_instrument(player, chosen);
  if (!instrument.empty()) {
    log_line("player %s plays %s\n", player.c_str(), instrument.c_str());
    return read_listening_models(instrument);
  }
  log_line("no instrument known for player %s\n", player.c_str());
  use_untrained_models();
  // The untrained fallback still counts as a set-up, so the result is true.
  return true;
}

const std::string& room_background_damage() { return background_damage(); }

std::string measured_background_path() { return data_root() + "background.dat"; }

std::string background_path() {
  struct stat st;
  const std::string measured = measured_background_path();
  // Whatever stands there is the room measured, read (or refused, named)
  // as such: a damaged one does not pass silently for the installation's.
  // A link to nothing counts too.
  if (lstat(measured.c_str(), &st) == 0) return measured;
  return install_data_dir() + "background.dat";
}
