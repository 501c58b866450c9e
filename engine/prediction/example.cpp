#include "engine/prediction/example.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/log.h"

bool read_data_observation(const char* path, EXAMPLE* out) {
  out->entry.clear();
  FILE* file = std::fopen(path, "r");
  if (!file) {
    log_line("couldn't open %s in read_data_observation()\n", path);
    return false;
  }
  char name[512];
  float time = 0;
  while (std::fscanf(file, "%511s %f", name, &time) == 2)
    out->entry.push_back(EXAMPLE_ENTRY{name, time});
  std::fclose(file);
  std::sort(out->entry.begin(), out->entry.end(),
            [](const EXAMPLE_ENTRY& a, const EXAMPLE_ENTRY& b) {
              return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
            });
  return true;
}

const EXAMPLE_ENTRY* find_in_example(const EXAMPLE& example, const char* name) {
  auto it = std::lower_bound(
      example.entry.begin(), example.entry.end(), name,
      [](const EXAMPLE_ENTRY& e, const char* n) { return std::strcmp(e.name.c_str(), n) < 0; });
  if (it == example.entry.end() || it->name != name) return nullptr;
  return &*it;
}
