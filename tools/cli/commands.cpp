#include "tools/cli/commands.h"

int cmd_settings(const std::vector<std::string>& words);
int cmd_stretch(const std::vector<std::string>& words);

const std::vector<Command>& commands() {
  static const std::vector<Command> table = {
      {"settings", "", "print the data root and the settings in force", cmd_settings},
      {"stretch", "INPUT --rate R [--tuning HZ] [--seconds S] OUT.wav",
       "play a recording through the vocoder at one rate", cmd_stretch},
  };
  return table;
}
