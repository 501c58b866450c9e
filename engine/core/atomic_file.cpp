/*
 * Writes a file through a unique temporary that mkstemp makes beside the target. Callers write
 * through file(), and commit() checks the stream, flushes, syncs and closes it, sets mode 0644 and
 * renames it over the target. discard() closes and deletes any temporary; the destructor and the
 * start of open() both run it. error_ keeps the first errno met, for reason().
 */
#include "engine/core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(const std::string& target_path, const char* mode) {
  discard();
  target_ = target_path;
  error_ = 0;
  std::string pattern = target_path + ".tmp-XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  // Only whether the mode holds 'b' matters; the stream is always opened for writing.
  file_ = fdopen(fd, std::strchr(mode, 'b') ? "wb" : "w");
  if (!file_) {
    error_ = errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    return false;
  }
  temp_ = pattern;
  return true;
}

bool AtomicFile::commit() {
  if (!file_) return false;
  // Each step keeps the first reason it fails with.
  auto step = [this](bool ok) {
    if (!ok && error_ == 0) error_ = errno ? errno : EIO;
    return ok;
  };
  bool ok = step(!std::ferror(file_)) && step(std::fflush(file_) == 0) &&
            step(fsync(fileno(file_)) == 0);
  // fclose runs even after an earlier step failed, so the stream is never left open.
  ok = step(std::fclose(file_) == 0) && ok;
  file_ = nullptr;
  // mkstemp makes the file private; give it the usual permissions.
  ok = ok && step(::chmod(temp_.c_str(), 0644) == 0);
  ok = ok && step(std::rename(temp_.c_str(), target_.c_str()) == 0);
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

FILE* create_new_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "wb");
  if (!f) ::close(fd);
  return f;
}

const char* AtomicFile::reason() const { return std::strerror(error_ ? error_ : EIO); }
