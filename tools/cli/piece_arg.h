// Naming a piece on the command line: a folder path, or a plain tag under
// the data root's "scores".
#pragma once

#include <string>

// The piece folder (ending with "/") and its tag. False, with a message
// that begins with `command`, when the word names no piece folder.
bool resolve_piece(const char* command, const std::string& word, std::string* folder,
                   std::string* tag);
