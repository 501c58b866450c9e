// The stereo WAV export of a take: soloist and orchestra through the
// stereo mixer, 16-bit.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/core/settings.h"

// The 44-byte header of a 16-bit PCM file with `frames` sample frames.
bool write_wav_header(FILE* f, int channels, int rate, int64_t frames);

// Writes `out_path` from the take `take_name` in `take_folder` (ending
// with "/"): at 48 kHz from ".48k" and ".48o" when it has both, else at
// 8 kHz from ".raw" and ".ork". The two files of a pair are in step (the
// orchestra as it was heard against the soloist), so they are mixed sample
// for sample. The length is the soloist's whole analysis frames; an
// orchestra file that ends sooner is silent after its end. `progress` (may
// be null) goes from 0 to 1. False, with nothing written and `failure`
// (may be null) saying why, when the take lacks both pairs ("coulnd't
// create wav from %s %s") or a file cannot be opened ("couldn't open %s")
// or written.
//
// With `gain_db` the mix is brought near full scale: scaled so that its
// peak sits at EXPORT_PEAK_DBFS (a quiet take gains at most
// EXPORT_MAX_GAIN_DB, a clipping mix is brought down), and `*gain_db` says
// by how much. Without it the mix is written as it is.
// "levelled +20.9 dB to a peak of -1 dBFS", as the export reports it.
std::string export_gain_text(double gain_db);
constexpr double EXPORT_PEAK_DBFS = -1.0;
constexpr double EXPORT_MAX_GAIN_DB = 30.0;
bool export_take_wav(const std::string& take_folder, const std::string& take_name,
                     const std::string& out_path, const MIX_MODE& mix,
                     std::atomic<float>* progress, std::string* failure = nullptr,
                     double* gain_db = nullptr);
