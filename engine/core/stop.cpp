#include "engine/core/stop.h"

#include <cstdarg>
#include <cstdio>

#include "engine/core/log.h"

void stop_program(const char* fmt, ...) {
  char message[2048];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(message, sizeof message, fmt, args);
  va_end(args);
  log_line("%s", message);
  throw Stop(message);
}
