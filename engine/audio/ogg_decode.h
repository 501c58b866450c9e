// Decoding a piece's Ogg Vorbis orchestra recording into its ".raw".
#pragma once

#include <string>

// Decodes `ogg_path` whole and writes mono 48 kHz 16-bit samples to
// `raw_path`, whole or not at all. A stream with more channels is mixed
// down to one; another rate is converted to 48 kHz (both logged). False,
// after "Couldn't find Ogg Vorbis data", when the file is missing, is not
// Ogg Vorbis or decodes to nothing; `raw_path` is then untouched.
bool decode_ogg_to_raw(const std::string& ogg_path, const std::string& raw_path);

// The piece at `piece_path` (the path stem): ".ogg" to ".raw".
bool decode_orchestra(const std::string& piece_path);
