#include "engine/core/take_lists.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/names.h"
#include "engine/core/stop.h"

bool read_take_list(const std::string& path, std::vector<std::string>* names) {
  names->clear();
  std::ifstream in(path);
  if (!in) {
    log_line("couldn't open %s\n", path.c_str());
    return false;
  }
  std::string word;
  while (in >> word) {
    if (!is_safe_name(word)) stop_program("malformed take list %s\n", path.c_str());
    names->push_back(word);
  }
  return true;
}

bool add_to_take_list(const std::string& path, const std::vector<std::string>& names) {
  std::vector<std::string> listed;
  std::ifstream in(path);
  for (std::string word; in >> word;) listed.push_back(word);
  AtomicFile out;
  if (!out.open(path)) return false;
  for (const std::string& name : names)
    if (std::find(listed.begin(), listed.end(), name) == listed.end()) listed.push_back(name);
  for (const std::string& name : listed) std::fprintf(out.file(), "%s\n", name.c_str());
  return out.commit();
}

bool remove_from_take_list(const std::string& path, const std::string& name, bool* was_listed) {
  *was_listed = false;
  std::ifstream in(path);
  if (!in) return true;
  std::vector<std::string> listed;
  for (std::string word; in >> word;) listed.push_back(word);
  auto end = std::remove(listed.begin(), listed.end(), name);
  if (end == listed.end()) return true;
  *was_listed = true;
  listed.erase(end, listed.end());
  AtomicFile out;
  if (!out.open(path)) return false;
  for (const std::string& word : listed) std::fprintf(out.file(), "%s\n", word.c_str());
  return out.commit();
}
