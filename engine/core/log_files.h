// The logs a session adds to are kept to a size: a long practice session
// must not fill the disk. A log that has grown to its limit becomes
// FILE.1 (replacing an older one) and a new FILE starts, so that it never
// holds much more than twice the limit, the newest lines always in FILE.
// Not for the audio callback.
#pragma once

#include <cstdio>
#include <string>

// The log ("output.txt") of one run.
constexpr long LOG_MAX_BYTES = 8L << 20;

// The limit of the log opened by the next log_open(); tests make it small.
void log_set_max_bytes(long max_bytes);

// As open_to_append (paths.h), for a log a session keeps adding to, kept
// to `max_bytes` as above.
FILE* open_log_to_append(const std::string& path, long max_bytes);
