#include "engine/core/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(const std::string& target_path, const char* mode) {
  discard();
  target_ = target_path;
  std::string pattern = target_path + ".tmp-XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) return false;
  file_ = fdopen(fd, std::strchr(mode, 'b') ? "wb" : "w");
  if (!file_) {
    ::close(fd);
    ::unlink(pattern.c_str());
    return false;
  }
  temp_ = pattern;
  return true;
}

bool AtomicFile::commit() {
  if (!file_) return false;
  bool ok = std::fflush(file_) == 0 && !std::ferror(file_) && fsync(fileno(file_)) == 0;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  // mkstemp makes the file private; give it the usual permissions.
  ok = ok && ::chmod(temp_.c_str(), 0644) == 0;
  ok = ok && std::rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok) ::unlink(temp_.c_str());
  temp_.clear();
  return ok;
}

void AtomicFile::discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}
