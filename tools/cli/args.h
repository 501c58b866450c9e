// Argument reading shared by the subcommands of tembrook-cli.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The words after the subcommand: positional words in order, and options
// "--name value" or "--flag".
class Args {
 public:
  Args(std::vector<std::string> words, std::vector<std::string> flags_without_value);

  const std::vector<std::string>& positional() const { return positional_; }
  std::optional<std::string> option(const std::string& name) const;
  bool flag(const std::string& name) const;
  // Option names that were given but are not in `known`; empty when all are.
  std::vector<std::string> unknown(const std::vector<std::string>& known) const;
  // An option that needs a value was last on the line.
  const std::string& missing_value() const { return missing_value_; }
  // What keeps the words from being read by a command that takes from
  // `min_positional` to `max_positional` positional words and the options
  // `known`; "" when nothing does.
  std::string problem(size_t min_positional, size_t max_positional,
                      const std::vector<std::string>& known) const;

 private:
  std::vector<std::string> positional_;
  std::vector<std::pair<std::string, std::string>> options_;
  std::string missing_value_;
};
