#include "tools/cli/commands.h"

int cmd_settings(const std::vector<std::string>& words);

const std::vector<Command>& commands() {
  static const std::vector<Command> table = {
      {"settings", "", "print the data root and the settings in force", cmd_settings},
  };
  return table;
}
