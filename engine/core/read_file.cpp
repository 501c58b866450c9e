/*
 * Opens files for reading only when they are regular files. The reason for the last failure is
 * kept in per-thread state, which read_failure, cannot_read and read_failed_as_missing report.
 * open_fd_to_read is the one opening path: it opens without blocking, fstats the open descriptor
 * and refuses anything else. read_text_file and text_stream build on open_to_read to load whole
 * files under a size limit. finite_number and scan_finite accept only whole, finite numbers.
 */
#include "engine/core/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Per thread, so readers on different threads do not overwrite each other's reasons; each thread
// holds only its latest failure.
thread_local char failure[160] = "";
thread_local bool missing = false;

FILE* fail(const char* why, bool nothing_there) {
  std::snprintf(failure, sizeof failure, "%s", why);
  missing = nothing_there;
  return nullptr;
}

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder stands in the file's place";
  if (S_ISFIFO(mode)) return "a FIFO stands in the file's place";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device stands in the file's place";
  if (S_ISSOCK(mode)) return "a socket stands in the file's place";
  return "not a regular file";
}

}  // namespace

int open_fd_to_read(const std::string& path) {
  // O_NONBLOCK: opening a FIFO with no writer must not wait for one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int e = errno;
    fail(std::strerror(e), e == ENOENT);
    // strerror and snprintf inside fail may change errno, so the open's value is restored for the
    // caller.
    errno = e;
    return -1;
  }
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  // fstat on the open descriptor rather than stat on the path, so what is checked is exactly what
  // was opened.
  if (!known || !S_ISREG(st.st_mode)) {
    fail(known ? kind_of(st.st_mode) : std::strerror(errno), false);
    ::close(fd);
    // EINVAL rather than ENOENT, so something standing in the file's place is never taken as
    // missing.
    errno = EINVAL;
    return -1;
  }
  // A regular file reads the same either way; blocking is put back for clarity.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

FILE* open_to_read(const std::string& path, const char* mode) {
  const int fd = open_fd_to_read(path);
  if (fd < 0) return nullptr;
  FILE* f = ::fdopen(fd, mode);
  if (!f) {
    const int e = errno;
    fail(std::strerror(e), false);
    ::close(fd);
    errno = e;
  }
  return f;
}

const char* read_failure() { return failure; }

std::string cannot_read(const std::string& path) {
  return "couldn't read " + path + ": " + failure;
}

bool read_failed_as_missing() { return missing; }

bool read_text_file(const std::string& path, std::string* text, size_t limit) {
  text->clear();
  FILE* f = open_to_read(path, "rb");
  if (!f) return false;
  char block[65536];
  bool ok = true;
  while (size_t got = std::fread(block, 1, sizeof block, f)) {
    // The check comes before the append, so a file of exactly limit bytes is accepted and one more
    // byte fails.
    if (text->size() + got > limit) {
      // With the default limit this reads "larger than 64 MB"; missing is cleared below.
      std::snprintf(failure, sizeof failure, "larger than %zu MB", limit >> 20);
      ok = false;
      break;
    }
    text->append(block, got);
  }
  if (ok && std::ferror(f)) {
    // fread may leave errno at 0 after an error; EIO then supplies a reason.
    fail(std::strerror(errno ? errno : EIO), false);
    ok = false;
  }
  std::fclose(f);
  if (!ok) {
    missing = false;
    // On any failure the caller gets an empty text, never a partial one.
    text->clear();
  }
  return ok;
}

std::istringstream text_stream(const std::string& path) {
  std::string text;
  const bool read = read_text_file(path, &text);
  std::istringstream in(std::move(text));
  if (!read) in.setstate(std::ios::failbit);
  return in;
}

bool finite_number(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  // Refuses trailing text such as "1.5x", text with no number, nan and inf; an overflow returns
  // infinity and is refused here too.
  if (*end != '\0' || end == text.c_str() || !std::isfinite(v)) return false;
  // With ERANGE only a zero result is kept: "1e-400" reads as 0, while a nonzero out-of-range
  // result is refused.
  if (errno == ERANGE && v != 0) return false;
  *value = v;
  return true;
}

bool scan_finite(FILE* f, double* value, bool* bad) {
  char word[64];
  *bad = false;
  if (std::fscanf(f, "%63s", word) != 1) return false;
  // A word longer than the buffer is no number of ours.
  const int next = std::strlen(word) == sizeof word - 1 ? std::fgetc(f) : ' ';
  if (next != EOF && !std::isspace(next)) {
    *bad = true;
    return false;
  }
  if (!finite_number(word, value)) {
    *bad = true;
    return false;
  }
  return true;
}
