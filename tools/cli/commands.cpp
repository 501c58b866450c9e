#include "tools/cli/commands.h"

int cmd_settings(const std::vector<std::string>& words);
int cmd_import_midi(const std::vector<std::string>& words);

const std::vector<Command>& commands() {
  static const std::vector<Command> table = {
      {"settings", "", "print the data root and the settings in force", cmd_settings},
      {"import-midi",
       "SCORE.mid --tag TAG --solo-track N [--accomp-tracks LIST] [--title TEXT] "
       "[--orchestra AUDIO --orchestra-times TSV] [--data-root DIR] [--replace]",
       "make a piece folder from a Standard MIDI File", cmd_import_midi},
  };
  return table;
}
