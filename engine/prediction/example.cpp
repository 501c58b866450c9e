#include "engine/prediction/example.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/read_file.h"
#include "engine/core/stop.h"

namespace {

constexpr double MAX_EXAMPLE_SECS = 86400;  // a day

}  // namespace

bool read_data_observation(const char* path, EXAMPLE* out) {
  out->entry.clear();
  std::string text;
  if (!read_text_file(path, &text)) {
    log_line("%s", cannot_read(path).c_str());
    return false;
  }
  // Times that are not numbers, or that go back, would teach the model
  // nonsense; the file is named with the line, for the player to mend.
  StopPlace place(path);
  std::istringstream lines(text);
  std::string line;
  double last = 0;
  for (int number = 1; std::getline(lines, line); ++number) {
    place.set_line(number);
    std::istringstream words(line);
    std::string name, time_text, more;
    if (!(words >> name)) continue;  // a blank line
    double time = 0;
    if (!(words >> time_text) || (words >> more))
      stop_program("not a note name and a time in seconds");
    if (!finite_number(time_text, &time) || time < 0 || time > MAX_EXAMPLE_SECS)
      stop_program("%s is not a time in seconds", time_text.c_str());
    if (name.size() >= 512) stop_program("a note name of %zu characters", name.size());
    // A time of 0 is a note the alignment did not place: not an observation.
    if (time != 0) {
      if (time < last) stop_program("%s at %.3f s comes before the note above it (%.3f s)", name.c_str(), time, last);
      last = time;
    }
    out->entry.push_back(EXAMPLE_ENTRY{name, static_cast<float>(time)});
  }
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
