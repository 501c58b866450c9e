// Reading the files of the data root and of the installation.
//
// Only a regular file is read. A folder, a FIFO, a device or a socket in a
// file's place is a damaged data root: it is refused, never waited on (the
// file is opened without blocking and looked at once open, so a link
// swapped in between cannot slip a FIFO through). Every reader opens its
// files here, and a failure says which file and why.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>

// Opens `path` for reading ("r" or "rb"); nullptr when it cannot, and
// read_failure() says why. errno is ENOENT only when nothing is there.
FILE* open_to_read(const std::string& path, const char* mode = "r");

// The same, as a descriptor (for a library that opens from one, such as
// libsndfile's sf_open_fd); -1 when it cannot.
int open_fd_to_read(const std::string& path);

// Why the calling thread's last open_to_read() (or open_fd_to_read(),
// read_text_file()) failed:
// the system's reason, or what stands in the file's place.
const char* read_failure();

// "couldn't read PATH: REASON" for the last failure.
std::string cannot_read(const std::string& path);

// True when the last failure was that nothing is at the path: the one
// failure a reader of an optional file may take as "none".
bool read_failed_as_missing();

// The whole file; false (read_failure() set) when it cannot be opened or
// read, or holds more than `limit` bytes.
constexpr size_t TEXT_FILE_LIMIT = 64u << 20;
bool read_text_file(const std::string& path, std::string* text, size_t limit = TEXT_FILE_LIMIT);

// The whole file as a stream, for readers that parse with >>: in the
// failed state when the file cannot be read (read_failure() says why).
std::istringstream text_stream(const std::string& path);

// A number read from a file: the whole of `text` is one finite number (no
// "nan", no "inf", nothing that overflows).
bool finite_number(const std::string& text, double* value);
// The next whitespace-separated word of `f` as a finite number; false at
// the end, or with *bad true when the word is not one.
bool scan_finite(FILE* f, double* value, bool* bad);
