// Bringing outside recordings in: any format libsndfile reads, mixed to
// mono and converted to 48 kHz with libsamplerate's best converter; and
// writing them in the piece's forms (headerless 16-bit ".raw", Ogg Vorbis).
#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio_format.h"

// Samples at 48 kHz, full scale +-1. An unreadable file stops with
// libsndfile's reason.
std::vector<float> read_audio_48k_mono(const std::string& path);

// Signed 16-bit little-endian, no header, into a new file (never an
// existing one, never through a link). A file that cannot be written stops
// with the system's reason, naming `shown` (the file as the user will know
// it, when `path` is a temporary one) or else `path`.
void write_raw16(const std::string& path, const std::vector<float>& samples,
                 const std::string& shown = "");

// False when this libsndfile has no Ogg Vorbis encoder.
bool ogg_encoder_at_hand();

// Mono, in the format its extension names: ".ogg" (Vorbis), ".flac" or
// ".wav" (16-bit). Anything else, or a file that cannot be written, stops
// (naming `shown` as above).
void write_audio_file(const std::string& path, const std::vector<float>& samples, int rate,
                      const std::string& shown = "");
