// Log lines from the audio callback, which may not write to the disk: it
// formats each line into a preallocated ring, and a thread that may block
// (the playback thread, a test) drains the ring into the log.
//
// Real-time entry point (rt_log_line): no allocation, no locks, no disk. One
// producer thread and one draining thread at a time.
#pragma once

#include <cstdarg>

constexpr int RT_LOG_LINES = 256;  // about 5 s of a line per hop
constexpr int RT_LOG_TEXT = 200;   // longer lines are cut

void rt_log_line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void rt_log_vline(const char* fmt, va_list args);

// Writes the waiting lines to the log in order, then "%d log lines lost" when
// the ring overflowed since the last drain. Returns the lines written.
int rt_log_drain();

// Forgets waiting lines (before a performance, in tests).
void rt_log_reset();
