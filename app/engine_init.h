// Start-up: the single-instance guard and the engine's initialisation.
#pragma once

#include <string>

// Holds the data root's lock file for as long as it lives, so that one
// Tembrook at a time owns the data root (its log, settings and takes).
class InstanceLock {
 public:
  enum Outcome {
    ACQUIRED,
    HELD,         // another process holds it
    UNAVAILABLE,  // the lock file cannot be made (a read-only data root, a
                  // data root that is not a folder, ...)
  };

  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  Outcome try_acquire();
  // True when this process now holds the lock.
  bool acquire() { return try_acquire() == ACQUIRED; }
  void release();

  // After a refusal: what went wrong, naming the data root or the lock
  // file; HELD keeps the meaning of ALREADY_RUNNING and begins with it.
  const std::string& message() const { return message_; }

 private:
  int fd_ = -1;
  std::string message_;
};

constexpr const char* ALREADY_RUNNING = "Tembrook is already running";
constexpr const char* INIT_FAILED = "Failed in initialization.";

// Data root, log, settings, fixed tables, matrix pools. 1 on success, 0 on failure (the
// log cannot be created). Without `owns_data_root` (a process that reads
// the data root while another may own it) nothing is created or written:
// the log stays with its owner, and this process's log lines go nowhere
// (to standard error with --verbose).
int engine_init(bool owns_data_root = true);
// After engine_init() failed: INIT_FAILED, then what failed and where.
const std::string& engine_init_failure();

// Takes cut off by a crash, a kill or a power cut are recovered (or
// removed when they hold nothing): one line each for the user, "" when
// there was none. For the process that owns the data root, after
// engine_init().
std::string recover_takes_at_start();
