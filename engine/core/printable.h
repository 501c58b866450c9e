// Text from files and users on a terminal or in the log: control bytes and
// bytes that are not UTF-8 are shown as \xNN, so a binary file's line can
// neither break a message in two nor drive the terminal. A tab, and a
// newline that ends the text, stay as they are.
#pragma once

#include <cstddef>
#include <string>

// Writes `text` with its unprintable bytes escaped into `out` (capacity
// `size`, always terminated; cut at a whole character). Allocates nothing.
void escape_unprintable(const char* text, char* out, size_t size);

std::string printable(const std::string& text);
