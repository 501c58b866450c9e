// The engine's log: plain printf-style lines, no levels.
//
// Until log_open() succeeds the lines go to standard error; afterwards to the
// log file ("output.txt" in the data root, opened by engine_init). With
// verbose mirroring on, every line also goes to standard error.
// Not for the audio callback: it pushes records into a ring instead.
#pragma once

#include <cstdarg>

// Opens `path` for writing (mode "w": each run starts an empty log) and sends
// every later line there. Returns false, leaving the previous target, when the
// file cannot be created.
bool log_open(const char* path);

// Closes the log file; later lines go to standard error again.
void log_close();

// Later lines go nowhere (to standard error only with verbose mirroring):
// for a process that must not write the log another process owns.
void log_discard();

void log_set_verbose(bool on);

// Marks the calling thread as one that may not write to the disk (the audio
// callback, the thread that renders hops): its lines go into the log ring
// instead, and a thread that may block drains them (rt_log_drain).
// Returns the mark it replaces, so that a caller can put it back.
bool log_set_realtime_thread(bool on);

// Writes one line straight to the log whatever the thread; for the drain.
void log_line_direct(const char* text);

// Writes one line; a trailing newline is added when the text has none.
void log_line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void log_vline(const char* fmt, va_list args);

// Lets tests read what was logged: every line is also appended here while a
// capture is active. Lines may arrive from any thread; read the text once
// the threads that log have stopped or are quiet.
void log_capture_begin();
const char* log_capture_text();
void log_capture_end();
