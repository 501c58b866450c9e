// Stopping the program: the engine's answer to a full table, a malformed
// input it cannot go on from, or a numerical breakdown.
//
// stop_program() logs the exact message and throws Stop carrying it. The
// command line catches it at the top and exits with status 1; the window
// shows it; real-time threads catch it at their top and end the
// performance in order.
#pragma once

#include <stdexcept>
#include <string>

struct Stop : std::runtime_error {
  explicit Stop(const std::string& message) : std::runtime_error(message) {}
};

[[noreturn]] void stop_program(const char* fmt, ...)
    __attribute__((format(printf, 1, 2)));
