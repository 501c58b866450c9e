#include "tools/cli/commands.h"

int cmd_settings(const std::vector<std::string>& words);
int cmd_piece_info(const std::vector<std::string>& words);

const std::vector<Command>& commands() {
  static const std::vector<Command> table = {
      {"settings", "", "print the data root and the settings in force", cmd_settings},
      {"piece-info", "DIR_OR_TAG [--player NAME]", "load a piece and show its measures, notes and marks",
       cmd_piece_info},
  };
  return table;
}
