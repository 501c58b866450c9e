// Decoding a piece's Ogg Vorbis orchestra recording into its ".raw".
#pragma once

#include <string>

// Decodes `ogg_path` whole and writes mono 48 kHz 16-bit samples to
// `raw_path`, whole or not at all. A stream with more channels is mixed
// down to one; another rate is converted to 48 kHz (both logged). False
// when the file cannot be read, is not Ogg Vorbis ("Couldn't find Ogg
// Vorbis data"), is cut short or decodes to nothing, or the raw cannot be
// written; `raw_path` is then untouched, and `why` (logged too) names the
// file and what is wrong with it.
bool decode_ogg_to_raw(const std::string& ogg_path, const std::string& raw_path, std::string* why = nullptr);

// The piece at `piece_path` (the path stem): ".ogg" to ".raw".
bool decode_orchestra(const std::string& piece_path, std::string* why = nullptr);
