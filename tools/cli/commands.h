// The subcommands of tembrook-cli. Each runs after the engine is
// initialised and returns the process's exit status: 0 done, 1 failed, 2
// the words could not be read. A Stop thrown inside reaches main, which
// prints it and exits 1.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct Command {
  const char* name;
  const char* usage;    // the words after the name
  const char* summary;  // one line for `help`
  int (*run)(const std::vector<std::string>& words);
  const char* example = nullptr;  // the words after "tembrook-cli"
};

// Every subcommand, in the order `help` lists them.
const std::vector<Command>& commands();

// The command of that name, or null.
const Command* find_command(const std::string& name);

// Its usage, summary, what its words mean and an example; returns 0.
int print_command_help(FILE* out, const Command& command);

// Says on standard error what is wrong with the words (`why`), then the
// command's usage; returns 2, the status of a line that cannot be read.
int usage_error(const std::string& command, const std::string& why);

// Whether the command writes into the data root, and so must own it (the
// single-instance lock, the log). Only the commands known to read it alone
// do not.
bool command_writes_data_root(const Command& command);
