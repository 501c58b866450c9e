#include "engine/core/take_lists.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/names.h"
#include "engine/core/read_file.h"
#include "engine/core/stop.h"

namespace {

// A plain name that can name a file: longer than a file name may be, a line
// is damage, not a take.
bool is_take_name(const std::string& name) { return is_safe_name(name) && name.size() <= 255; }

// One name a line, as the list is written: a piece's tag, and so its take
// names, may hold a space. Surrounding white space is not part of a name.
bool read_names(const std::string& path, std::vector<std::string>* names) {
  names->clear();
  std::string text;
  if (!read_text_file(path, &text)) return false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    const size_t last = line.find_last_not_of(" \t\r");
    names->push_back(line.substr(first, last - first + 1));
  }
  return true;
}

bool write_names(const std::string& path, const std::vector<std::string>& names) {
  AtomicFile out;
  if (!out.open(path)) return false;
  for (const std::string& name : names) std::fprintf(out.file(), "%s\n", name.c_str());
  return out.commit();
}

}  // namespace

bool read_take_list(const std::string& path, std::vector<std::string>* names) {
  if (!read_names(path, names)) {
    if (read_failed_as_missing()) {
      log_line("couldn't open %s\n", path.c_str());
      return false;
    }
    stop_program("%s", cannot_read(path).c_str());
  }
  for (const std::string& name : *names)
    if (!is_take_name(name)) stop_program("malformed take list %s\n", path.c_str());
  return true;
}

bool add_to_take_list(const std::string& path, const std::vector<std::string>& names) {
  std::vector<std::string> listed;
  // A list that is there but cannot be read is never written over.
  if (!read_names(path, &listed) && !read_failed_as_missing()) return false;
  for (const std::string& name : names)
    if (std::find(listed.begin(), listed.end(), name) == listed.end()) listed.push_back(name);
  return write_names(path, listed);
}

bool remove_from_take_list(const std::string& path, const std::string& name, bool* was_listed) {
  *was_listed = false;
  std::vector<std::string> listed;
  if (!read_names(path, &listed)) return read_failed_as_missing();
  auto end = std::remove(listed.begin(), listed.end(), name);
  if (end == listed.end()) return true;
  *was_listed = true;
  listed.erase(end, listed.end());
  return write_names(path, listed);
}

std::string take_list_problem(const std::string& path) {
  std::vector<std::string> names;
  if (!read_names(path, &names)) return read_failed_as_missing() ? "" : cannot_read(path);
  for (const std::string& name : names)
    if (!is_take_name(name)) return "malformed take list " + path + ": a line is no take name";
  return "";
}
