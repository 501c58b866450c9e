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

// False ("couldn't open %s in read_data_observation()") when the file cannot
// be opened; a line that does not read as "name seconds" ends the reading.
bool read_data_observation(const char* path, EXAMPLE* out);

// The entry named `name`, or null.
const EXAMPLE_ENTRY* find_in_example(const EXAMPLE& example, const char* name);
