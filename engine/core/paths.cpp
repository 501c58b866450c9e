/*
 * Resolves the data root and the installation folder once from the environment and keeps them in a
 * file-scope struct until paths_reset(). The rest wraps stat and std::filesystem: existence
 * checks, a check that a path resolves inside the canonical data root, and appending opens that
 * never follow a link. open_log_to_append first moves a log that has reached its limit to PATH.1.
 */
#include "engine/core/paths.h"
#include "engine/core/log_files.h"
#include "engine/core/root_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Found once from the environment, until paths_reset().
struct RESOLVED_PATHS {
  std::optional<std::string> data_root;
  std::optional<std::string> install_dir;
  // Set only on the HOME fallback, when HOME is unset or empty; data_root_problem() reads it.
  bool no_home = false;
};

RESOLVED_PATHS resolved;

std::string with_slash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

const char* non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable counts as unset, so TEMBROOK_DATA="" falls through to the next choice.
  return value && *value ? value : nullptr;
}

std::string executable_dir() {
  std::error_code ec;
  // /proc/self/exe links to the running executable; on any error the result is an empty string.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

}  // namespace

const std::string& data_root() {
  if (!resolved.data_root) {
    if (const char* dir = non_empty_env("TEMBROOK_DATA")) {
      resolved.data_root = with_slash(dir);
    } else if (const char* xdg = non_empty_env("XDG_DATA_HOME")) {
      resolved.data_root = with_slash(xdg) + "Tembrook/";
    } else {
      const char* home = non_empty_env("HOME");
      resolved.no_home = home == nullptr;
      // Without a home the root is a path no one can make (data_root_problem()).
      resolved.data_root = with_slash(home ? home : "/nonexistent") + ".local/share/Tembrook/";
    }
  }
  return *resolved.data_root;
}

std::string data_root_problem() {
  // Called for its effect: resolving the root is what sets no_home.
  data_root();
  if (!resolved.no_home) return "";
  return "no data root: none of TEMBROOK_DATA, XDG_DATA_HOME and HOME is set (set TEMBROOK_DATA "
         "to the folder Tembrook should keep its files in)";
}

const std::string& install_data_dir() {
  if (!resolved.install_dir) {
    if (const char* dir = non_empty_env("TEMBROOK_INSTALL")) {
      resolved.install_dir = with_slash(dir);
    } else {
      fs::path installed = fs::path(executable_dir()) / ".." / "share" / "tembrook";
      std::error_code ec;
      // When executable_dir() is empty, installed would be the relative "../share/..." and would
      // be looked up from the working folder, so the emptiness test comes first.
      if (!executable_dir().empty() && fs::is_directory(installed, ec))
        resolved.install_dir = with_slash(fs::weakly_canonical(installed, ec).string());
      else
        resolved.install_dir = with_slash(TEMBROOK_SOURCE_DATA_DIR);
    }
  }
  return *resolved.install_dir;
}

std::string install_train_dir() { return install_data_dir() + "train/"; }

void paths_reset() {
  resolved.data_root.reset();
  resolved.no_home = false;
  resolved.install_dir.reset();
}

bool make_folders(const std::string& path) {
  std::error_code ec;
  // The error is ignored: the answer is whether a folder is there afterwards, so a folder that
  // already existed also gives true.
  fs::create_directories(path, ec);
  return fs::is_directory(path, ec);
}

bool path_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool is_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_folder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool stays_inside_data_root(const std::string& path) {
  std::error_code ec;
  // canonical needs the root to exist, so a root that has not been made yet gives false.
  fs::path root = fs::canonical(data_root(), ec);
  if (ec) return false;
  // The part of the path that exists decides: what is created below it
  // lies where it lies.
  fs::path existing = fs::path(path);
  // With only /root/a existing, /root/a/b/c walks back to /root/a. symlink_status counts a
  // dangling link as existing; canonical then fails and the result is false. A relative path with
  // nothing existing walks back to empty, which also fails.
  while (!existing.empty() && !fs::exists(fs::symlink_status(existing, ec)))
    existing = existing.parent_path();
  fs::path resolved = fs::canonical(existing, ec);
  if (ec) return false;
  std::string r = root.string(), p = resolved.string();
  if (r.back() != '/') r += '/';
  // Inside means equal to the root or starting with the root plus '/': with root /d/, both /d and
  // /d/x pass, but /dx fails.
  return p + "/" == r || p.compare(0, r.size(), r) == 0;
}

FILE* open_to_append(const std::string& path) {
  // O_NOFOLLOW makes the open fail when the last component is a link; O_APPEND puts every write at
  // the end.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  FILE* f = ::fdopen(fd, "a");
  // On fdopen failure the descriptor is closed, so it does not leak.
  if (!f) ::close(fd);
  return f;
}

FILE* open_log_to_append(const std::string& path, long max_bytes) {
  struct stat st;
  // A link is renamed, not followed: what it points at stays as it is.
  if (::lstat(path.c_str(), &st) == 0 && st.st_size >= max_bytes) ::rename(path.c_str(), (path + ".1").c_str());
  return open_to_append(path);
}
