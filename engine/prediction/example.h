// Observed note times of one performance ("name seconds" per line, as in a
// take's ".atm"), sorted by name so that a note is found by halving.
#pragma once

#include <string>
#include <vector>

struct EXAMPLE_ENTRY {
  std::string name;
  float time = 0;
};

struct EXAMPLE {
  std::vector<EXAMPLE_ENTRY> entry;
  int count() const { return static_cast<int>(entry.size()); }
};

// False (read_failure() says why) when the file cannot be read. A line that
// is not "name seconds", a time that is not a number from 0 to
// a day, or one before the time above it (0, a note not placed,
// aside) stops the program, naming the file and the line.
bool read_data_observation(const char* path, EXAMPLE* out);

// The entry named `name`, or null.
const EXAMPLE_ENTRY* find_in_example(const EXAMPLE& example, const char* name);
