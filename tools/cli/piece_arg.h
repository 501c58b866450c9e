// The PIECE argument of the commands that load a piece: a folder path
// (anything with a "/") or a plain tag under the data root's "scores".
#pragma once

#include <string>

// Sets the piece folder (ending with "/") and tag. False, with a message
// on standard error that begins with `command`, when neither names a
// piece folder.
bool resolve_piece(const char* command, const std::string& word, std::string* folder,
                   std::string* tag);
