// Start-up: the single-instance guard and the engine's initialisation.
#pragma once

#include <string>

// Holds the data root's lock file for as long as it lives, so that one
// Tembrook at a time owns the data root (its log, settings and takes).
class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // False when another process holds the lock, or it cannot be created.
  bool acquire();
  void release();

 private:
  int fd_ = -1;
};

constexpr const char* ALREADY_RUNNING = "Tembrook (tembrook.exe) is already running";
constexpr const char* INIT_FAILED = "Failed in initialization.";

// Data root, log, settings, fixed tables, matrix pools. 1 on success, 0 on failure (the
// log cannot be created).
int engine_init();
