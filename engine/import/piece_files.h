// Writing a piece's score files (".nam", ".info", ".bar", ".tch", ".solo",
// ".acc") from its layout, in the forms the piece loader reads.
#pragma once

#include <string>

#include "engine/import/piece_layout.h"

// Writes `folder` + tag + extension for each file, as new files. A file
// that cannot be written stops with "couldn't write <path>: <reason>",
// the path in `shown_folder` when given (the folder the files will end up
// in, when `folder` is a temporary one).
void write_piece_files(const PIECE_LAYOUT& layout, const std::string& folder,
                       const std::string& tag, const std::string& title,
                       const std::string& shown_folder = "");
