/*
 * Checks a source tree against arrows.txt, a table of folders and the folders each may use
 * directly. The table is read and checked for repeated folders, bad syntax, arrows to folders
 * without a line, and cycles; any such fault ends the check there. Otherwise each engine, platform
 * or app folder must have an api.h. Then every quoted include in the code areas must follow the
 * arrows and, for a folder with api.h, name only that folder's public headers. Last, CMake
 * target_link_libraries calls are checked the same way, and all faults come back as text lines.
 */
#include "tests/arrows/arrows.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The product's code lives under these; tests and benchmarks may reach
// anything and are not checked.
const char* const CODE_AREAS[] = {"engine", "platform", "app", "ui", "tools"};

// uses holds each folder's direct arrows; folders keeps table order, and a folder named twice
// appears twice.
struct Table {
  std::map<std::string, std::set<std::string>> uses;  // direct arrows
  std::vector<std::string> folders;                   // in the table's order
};

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool is_code(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".h" || ext == ".cpp" || ext == ".c";
}

// Each line is "folder -> used used ...", with '#' starting a comment and blank lines skipped. For
// example "engine/audio -> engine/core  # io" gives engine/audio the set {engine/core}. A folder
// with no arrow gets an empty set.
Table read_table(const fs::path& root, std::vector<std::string>* faults) {
  Table table;
  std::ifstream in(root / "arrows.txt");
  if (!in) {
    faults->push_back("arrows.txt: missing");
    return table;
  }
  int line_no = 0;
  for (std::string line; std::getline(in, line);) {
    ++line_no;
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string folder, word;
    if (!(words >> folder)) continue;
    // A repeated folder is reported but still read, and its arrows merge into the same set.
    if (table.uses.count(folder))
      faults->push_back("arrows.txt:" + std::to_string(line_no) + ": " + folder + " named twice");
    table.folders.push_back(folder);
    std::set<std::string>& uses = table.uses[folder];
    if (!(words >> word)) continue;
    // A missing "->" is reported; the folder keeps its line with whatever arrows it already had.
    if (word != "->") {
      faults->push_back("arrows.txt:" + std::to_string(line_no) + ": expected \"->\"");
      continue;
    }
    while (words >> word) uses.insert(word);
  }
  // Only after every line is read can each used folder be checked for a line of its own.
  for (const auto& [folder, uses] : table.uses)
    for (const std::string& used : uses)
      if (!table.uses.count(used))
        faults->push_back("arrows.txt: " + folder + " uses " + used + ", which has no line");
  return table;
}

// Every folder `from` may use, through any chain of arrows; a chain that
// comes back to `from` is a cycle.
std::set<std::string> reach(const Table& table, const std::string& from, bool* cycle) {
  std::set<std::string> seen;
  // Depth-first walk; seen stops repeat visits, so cycles end. For a -> b and b -> a from a: b is
  // added, then a is found as b's use, cycle is set and a is added, and the walk stops at the seen
  // b.
  std::function<void(const std::string&)> visit = [&](const std::string& folder) {
    auto it = table.uses.find(folder);
    if (it == table.uses.end()) return;
    for (const std::string& used : it->second) {
      if (used == from) *cycle = true;
      if (seen.insert(used).second) visit(used);
    }
  };
  visit(from);
  return seen;
}

// The table folder holding `path` (the longest that is a prefix), "" for none.
std::string folder_of(const Table& table, const std::string& path) {
  std::string best;
  for (const std::string& folder : table.folders)
    if (path.rfind(folder + "/", 0) == 0 && folder.size() > best.size()) best = folder;
  return best;
}

// Every file of the code areas, as paths relative to the root.
std::vector<std::string> code_area_files(const fs::path& root) {
  std::vector<std::string> files;
  for (const char* area : CODE_AREAS) {
    // A missing area is skipped. Paths are root-relative with forward slashes, the same form as
    // the table's folder names.
    if (!fs::is_directory(root / area)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / area))
      if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).generic_string());
  }
  return files;
}

bool is_cmake(const std::string& path) { return fs::path(path).filename() == "CMakeLists.txt"; }

// The headers a library shows others: its api.h and the library's own
// headers that api.h includes. Empty when it has no api.h (all open).
std::set<std::string> face_of(const fs::path& root, const std::string& folder) {
  // Only api.h's direct quoted includes that start with the folder's own path join the face;
  // includes of other folders do not.
  std::set<std::string> face;
  const fs::path api = root / folder / "api.h";
  if (!fs::exists(api)) return face;
  face.insert(folder + "/api.h");
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::istringstream text(read_text(api));
  for (std::string line; std::getline(text, line);) {
    std::smatch m;
    if (std::regex_search(line, m, include) && m[1].str().rfind(folder + "/", 0) == 0)
      face.insert(m[1].str());
  }
  return face;
}

struct Target {
  std::string folder;
  std::string cmake;  // where it is defined
};

// add_library / add_executable targets of the product, placed in the folder
// of their first source file.
void find_targets(const fs::path& root, const Table& table, std::map<std::string, Target>* targets) {
  // Captures the target name and the text up to the first ')'.
  static const std::regex define(R"((?:add_library|add_executable)\s*\(\s*([\w.-]+)([^)]*)\))");
  for (const std::string& cmake : code_area_files(root)) {
    if (!is_cmake(cmake)) continue;
    const std::string dir = fs::path(cmake).parent_path().generic_string();
    const std::string text = read_text(root / cmake);
    for (auto m = std::sregex_iterator(text.begin(), text.end(), define); m != std::sregex_iterator();
         ++m) {
      std::istringstream words((*m)[2].str());
      std::string word;
      // Skips words up to the first code file name.
      while (words >> word && !is_code(word)) {
      }
      // If the reading ran out, word may still hold a non-code word or be empty, so the target is
      // skipped when no source was found. A later target of the same name overwrites an earlier
      // one.
      if (word.empty() || !is_code(word)) continue;
      // Sources are relative to the CMakeLists.txt folder, normalized so "../" parts resolve
      // before the folder lookup.
      const std::string source = (fs::path(dir) / word).lexically_normal().generic_string();
      const std::string folder = folder_of(table, source);
      if (!folder.empty())
        (*targets)[(*m)[1].str()] = {folder, cmake};
    }
  }
}

void check_links(const fs::path& root, const Table& table, std::vector<std::string>* faults) {
  std::map<std::string, Target> targets;
  find_targets(root, table, &targets);
  static const std::regex link(R"(target_link_libraries\s*\(\s*([\w.-]+)([^)]*)\))");
  for (const std::string& cmake : code_area_files(root)) {
    if (!is_cmake(cmake)) continue;
    const std::string text = read_text(root / cmake);
    for (auto m = std::sregex_iterator(text.begin(), text.end(), link); m != std::sregex_iterator();
         ++m) {
      auto from = targets.find((*m)[1].str());
      // Only targets placed in a table folder are checked; the cycle flag is unused here because
      // cycles were already rejected.
      if (from == targets.end()) continue;
      bool cycle = false;
      const std::set<std::string> allowed = reach(table, from->second.folder, &cycle);
      std::istringstream words((*m)[2].str());
      for (std::string word; words >> word;) {
        auto to = targets.find(word);
        // Keywords such as PRIVATE and outside libraries are not targets and are skipped; links
        // inside one folder are always allowed.
        if (to == targets.end() || to->second.folder == from->second.folder) continue;
        if (!allowed.count(to->second.folder))
          faults->push_back(cmake + ": " + from->first +
                            " (" + from->second.folder + ") links " + word + " (" +
                            to->second.folder + "), against the arrows");
      }
    }
  }
}

void check_includes(const fs::path& root, const Table& table, std::vector<std::string>* faults) {
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  // The engine runs headless and behind its own device interface.
  static const std::regex device_or_window(
      R"(^\s*#\s*include\s*<((?:Q|portaudio|pa_|alsa/|jack/)[^>]*)>)");
  // Faces and reaches are computed once per folder rather than once per include line.
  std::map<std::string, std::set<std::string>> faces;
  std::map<std::string, std::set<std::string>> reaches;
  for (const std::string& folder : table.folders) {
    faces[folder] = face_of(root, folder);
    bool cycle = false;
    reaches[folder] = reach(table, folder, &cycle);
  }
  std::set<std::string> unplaced;
  for (const std::string& path : code_area_files(root)) {
    if (!is_code(path)) continue;
    const std::string from = folder_of(table, path);
    if (from.empty()) {
      const std::string dir = fs::path(path).parent_path().generic_string();
      // insert().second is true only the first time, so each unplaced directory is reported once.
      if (unplaced.insert(dir).second) faults->push_back(dir + ": a folder of code not in arrows.txt");
      continue;
    }
    std::istringstream text(read_text(root / path));
    int line_no = 0;
    for (std::string line; std::getline(text, line);) {
      ++line_no;
      std::smatch m;
      const std::string where = path + ":" + std::to_string(line_no) + ": ";
      // Only files under engine/ are checked, for angle-bracket includes whose names start with
      // the listed prefixes.
      if (path.rfind("engine/", 0) == 0 && std::regex_search(line, m, device_or_window))
        faults->push_back(where + "the engine includes <" + m[1].str() + ">");
      if (!std::regex_search(line, m, include)) continue;
      const std::string header = m[1].str();
      if (header.rfind("tests/", 0) == 0 || header.rfind("bench/", 0) == 0) {
        faults->push_back(where + "includes test code " + header);
        continue;
      }
      // The include text is read as a root-relative path; a header outside every table folder, or
      // in the including file's own folder, is not checked.
      const std::string to = folder_of(table, header);
      if (to.empty() || to == from) continue;
      if (!reaches[from].count(to)) {
        faults->push_back(where + from + " includes " + header + ", against the arrows");
        continue;
      }
      const std::set<std::string>& face = faces[to];
      // An empty face means the folder has no api.h, so any of its headers may be included.
      if (!face.empty() && !face.count(header))
        faults->push_back(where + header + " is inside " + to + " (not in its api.h)");
    }
  }
}

}  // namespace

std::vector<std::string> check_arrows(const std::string& root_text) {
  const fs::path root(root_text);
  std::vector<std::string> faults;
  const Table table = read_table(root, &faults);
  std::string on_cycle;
  // A folder's flag is set only when a chain leads back to that folder. With a -> b, b -> c and c
  // -> b, only b and c are listed, giving "a cycle through b c".
  for (const std::string& folder : table.folders) {
    bool cycle = false;
    reach(table, folder, &cycle);
    if (cycle) on_cycle += " " + folder;
  }
  if (!on_cycle.empty()) faults.push_back("arrows.txt: a cycle through" + on_cycle);
  // Later checks rely on a sound, acyclic table, so table faults are returned alone.
  if (!faults.empty()) return faults;
  // The engine's libraries, the device layer and the application each say
  // what others may include.
  for (const std::string& folder : table.folders) {
    // A folder listed in the table but absent on disk is not required to have an api.h.
    const bool library = folder.rfind("engine/", 0) == 0 || folder.rfind("platform/", 0) == 0 || folder == "app";
    if (library && fs::is_directory(root / folder) && !fs::exists(root / folder / "api.h"))
      faults.push_back(folder + ": no api.h naming the headers others may include");
  }
  // Include faults come before link faults in the returned list.
  check_includes(root, table, &faults);
  check_links(root, table, &faults);
  return faults;
}
