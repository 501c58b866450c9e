/*
 * Builds the rows of the take chooser and deletes one take. take_details joins each take from the
 * catalog with two lists read from disk (the timing model's take list and the listening examples)
 * and with the modification time of the take's raw file. delete_take first checks the name and
 * collects the take's files. It then checks both lists before rewriting either, takes the name out
 * of each, and only after that removes the files and clears the selection if the deleted take was
 * the current one.
 */
#include "app/take_list.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>

#include "engine/core/log.h"
#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/core/stop.h"
#include "engine/core/take_lists.h"
#include "engine/listening/length_examples.h"
#include "engine/prediction/training_examples.h"
#include "engine/takes/take_catalog.h"
#include "engine/takes/take_state.h"

namespace {

// For the list shown: a damaged list marks nothing (the log names it); it
// is never written from here.
std::vector<std::string> listed(const std::string& path) {
  // An empty path or a missing file gives an empty list without any read being tried; a read that
  // throws Stop drops whatever it had gathered.
  std::vector<std::string> names;
  try {
    if (!path.empty() && std::filesystem::exists(path)) read_take_list(path, &names);
  } catch (const Stop& stop) {
    log_line("%s", stop.what());
    names.clear();
  }
  return names;
}

bool in(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string modified(const std::string& path) {
  struct stat st;
  // A file that cannot be stat'ed, such as a take with no raw file, gets an empty date rather than
  // a failure.
  if (stat(path.c_str(), &st) != 0) return "";
  char text[32];
  // 32 bytes hold "YYYY-MM-DD HH:MM" (16 characters plus the terminator); the time shown is local
  // time.
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", std::localtime(&st.st_mtime));
  return text;
}

}  // namespace

std::vector<TAKE_DETAILS> take_details() {
  const std::vector<std::string> training = listed(take_list_path());
  const std::vector<std::string> verified = listed(length_examples_path());
  std::vector<TAKE_DETAILS> details;
  for (const TAKE_SUMMARY& t : list_takes()) {
    TAKE_DETAILS d;
    d.name = t.name;
    d.date = modified(take_file_of(t.name, "raw"));
    d.seconds = t.seconds;
    // A take with no start position gets no range text, so range stays "".
    if (!t.start_pos.empty()) d.range = t.start_pos + " to " + t.end_pos;
    d.aligned = t.aligned;
    d.training = in(training, t.name);
    // A take in the training list counts as verified even if the examples list does not name it.
    d.verified = d.training || in(verified, t.name);
    details.push_back(d);
  }
  return details;
}

TAKE_DELETION delete_take(const std::string& name) {
  TAKE_DELETION result;
  // Only a take of this piece, by a plain name: tag "." three digits.
  const std::string prefix = std::string(take.tag) + ".";
  // For example, with a tag "abc" the prefix is "abc.", and only a 7-character name starting
  // "abc." passes. Anything else returns an empty result with no failure text.
  if (!is_safe_name(name) || name.size() != prefix.size() + 3 || name.compare(0, prefix.size(), prefix) != 0)
    return result;
  const std::string folder = take_folder();
  // Refuses before touching any list or file if the folder resolves outside the data root.
  if (!stays_inside_data_root(folder)) {
    result.failure = folder + " leads out of the data root " + data_root() + "; nothing deleted";
    return result;
  }
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // A folder that cannot be opened sets error and yields no entries, so the take is treated as
  // having no files.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string file = entry.path().filename().string();
    // Keeps only names that are the take name, a dot and at least one more character:
    // "abc.012.raw" passes, while "abc.0123" and "abc.012." do not.
    if (file.size() <= name.size() + 1 || file.compare(0, name.size() + 1, name + ".") != 0) continue;
    const std::string extension = file.substr(name.size() + 1);
    // Exactly one extension: "abc.012.x.y" is skipped, and so is the exported "abc.012.wav".
    if (extension.find('.') != std::string::npos || extension == "wav") continue;
    if (!entry.is_regular_file() && !entry.is_symlink()) continue;
    files.push_back(entry.path());
  }
  // With no files there is nothing to delete, the lists are left unread, and failure stays empty.
  if (files.empty()) return result;
  // The lists of the take's player and piece, whether or not a piece is
  // loaded (the command line deletes without loading one).
  const std::string lists_at = folder + take.tag;
  const std::pair<std::string, bool*> lists[] = {{lists_at + ".bex", &result.was_training},
                                                 {lists_at + ".ex", &result.was_verified}};
  // Both lists are looked at before either is rewritten: a damaged one
  // leaves the other, and the take, as they were.
  for (const auto& [path, listed] : lists)
    if (const std::string problem = take_list_problem(path); !problem.empty()) {
      result.failure = problem + "; nothing deleted";
      return result;
    }
  // Each call is handed the flag paired with its list above; this is how was_training and
  // was_verified in the result get filled.
  for (const auto& [path, listed] : lists)
    if (!remove_from_take_list(path, name, listed)) {
      result.failure = "couldn't rewrite " + path + ": " + std::strerror(errno) + "; nothing deleted";
      return result;
    }
  // Re-applies the note-length examples as soon as the take has left a list, before any file is
  // removed.
  if (result.was_verified || result.was_training) use_player_length_examples();
  for (const std::filesystem::path& path : files) {
    // A file that is already gone makes remove return false with no error and is passed over
    // silently. A real error is appended to failure, joined by "; ", and the loop goes on with the
    // remaining files.
    if (std::filesystem::remove(path, error))
      result.deleted.push_back(path.string());
    else if (error)
      result.failure += (result.failure.empty() ? "" : "; ") + std::string("couldn't delete ") +
                        path.string() + ": " + error.message();
  }
  for (const std::string& path : result.deleted) log_line("deleted %s", path.c_str());
  // Drops the selection when the deleted take is the one currently selected.
  if (name == take.name) unselect_take();
  return result;
}
