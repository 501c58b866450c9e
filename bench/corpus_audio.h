// Real orchestra-like material for the audio benchmarks: the corpus's
// accompaniment recordings, read with libsndfile and joined end to end.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/corpus.h"

// Up to `secs` seconds of mono 16-bit samples at 48 kHz from the pieces'
// accomp.flac in order; empty when the corpus is absent.
inline std::vector<int16_t> corpus_accompaniment(double secs) {
  static const char* const pieces[] = {"01-AchGottundHerr", "02-AchLiebenChristen",
                                       "03-ChristederdubistTagundLicht", "04-ChristeDuBeistand",
                                       "05-DieNacht", "06-DieSonne"};
  const size_t wanted = static_cast<size_t>(secs * 48000);
  std::vector<int16_t> out;
  for (const char* piece : pieces) {
    const std::string path = corpus_dir() + "/bach10/" + piece + "/accomp.flac";
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) continue;
    if (info.samplerate == 48000 && info.channels == 1) {
      std::vector<short> buf(static_cast<size_t>(info.frames));
      buf.resize(static_cast<size_t>(sf_readf_short(f, buf.data(), info.frames)));
      out.insert(out.end(), buf.begin(), buf.end());
    }
    sf_close(f);
    if (out.size() >= wanted) break;
  }
  if (out.size() > wanted) out.resize(wanted);
  return out;
}
