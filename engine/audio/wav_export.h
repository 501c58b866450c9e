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

// Where a levelled mix peaks, and the most a quiet one is raised.
constexpr double EXPORT_PEAK_DBFS = -1.0;
constexpr double EXPORT_MAX_GAIN_DB = 30.0;
// "levelled +20.9 dB to a peak of -1 dBFS", as the export reports it.
std::string export_gain_text(double gain_db, double peak_dbfs = EXPORT_PEAK_DBFS);
// The levelling rule shared by the export, playback and the live output:
// the gain that brings a mix whose loudest sample is `peak` (engine units,
// full scale 0.5) to `peak_dbfs`, at most EXPORT_MAX_GAIN_DB; 1 for silence.
float level_gain(float peak, double peak_dbfs = EXPORT_PEAK_DBFS);
// The loudest sample of a take's soloist (a 16-bit file) and its orchestra
// (one in step with it) through `mix`, or the soloist alone when the
// orchestra's path is "", read a block at a time.
// False when a file cannot be read.
bool take_mix_peak(const std::string& solo_path, const std::string& orchestra_path, const MIX_MODE& mix,
                   float* peak);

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
bool export_take_wav(const std::string& take_folder, const std::string& take_name,
                     const std::string& out_path, const MIX_MODE& mix,
                     std::atomic<float>* progress, std::string* failure = nullptr,
                     double* gain_db = nullptr);
