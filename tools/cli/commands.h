// The subcommands of tembrook-cli. Each runs after the engine is
// initialised and returns the process's exit status; a Stop thrown inside
// reaches main, which prints it and exits 1.
#pragma once

#include <string>
#include <vector>

struct Command {
  const char* name;
  const char* usage;    // the words after the name
  const char* summary;  // one line for `help`
  int (*run)(const std::vector<std::string>& words);
};

// Every subcommand, in the order `help` lists them.
const std::vector<Command>& commands();

// Whether the command writes into the data root, and so must own it (the
// single-instance lock, the log). Only the commands known to read it alone
// do not.
bool command_writes_data_root(const Command& command);
