// Text from files and users on a terminal or in the log: control bytes and
// bytes that are not UTF-8 are shown as \xNN, so a binary file's line
// cannot drive the terminal. Tabs and newlines stay (stated texts hold
// them; a line read from a file never holds a newline).
#pragma once

#include <cstddef>
#include <string>

// Writes `text` with its unprintable bytes escaped into `out` (capacity
// `size`, always terminated; cut at a whole character). Allocates nothing.
void escape_unprintable(const char* text, char* out, size_t size);

std::string printable(const std::string& text);
