// Writing a file whole or not at all.
//
// The text goes to a temporary file beside the target; commit() flushes it to
// the disk and renames it over the target. A crash, a full disk or a missing
// commit() leaves the old file as it was and no temporary behind.
#pragma once

#include <cstdio>
#include <string>

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file; false when it cannot be created.
  bool open(const std::string& target_path, const char* mode = "w");

  FILE* file() const { return file_; }

  // True when every byte reached the disk and the target now holds them.
  bool commit();

  // Drops the temporary file; the target stays as it was.
  void discard();

  // After open() or commit() failed: the system's reason (strerror of the
  // first error met).
  const char* reason() const;

 private:
  int error_ = 0;
  FILE* file_ = nullptr;
  std::string target_;
  std::string temp_;
};

// A file that did not exist, opened for writing ("wb"): never an existing
// file and never through a symbolic link, so nothing outside the folder
// can be overwritten by a link planted under the file's name. Null (errno
// set) otherwise.
FILE* create_new_file(const std::string& path);
