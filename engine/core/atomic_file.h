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

 private:
  FILE* file_ = nullptr;
  std::string target_;
  std::string temp_;
};
