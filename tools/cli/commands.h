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
