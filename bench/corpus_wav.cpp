// corpus_wav SECS OUT.wav: the corpus's accompaniment recordings joined end
// to end, SECS seconds of them as a mono 16-bit 48 kHz WAV: the material of
// the whole-program comparisons in bench/stretch-vs-rubberband. Exit status
// 3 when the corpus does not hold that much.
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>

#include "bench/corpus_audio.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: corpus_wav SECS OUT.wav\n");
    return 2;
  }
  const double secs = std::atof(argv[1]);
  const std::vector<int16_t> samples = corpus_accompaniment(secs);
  if (samples.size() < static_cast<size_t>(secs * 48000)) {
    std::fprintf(stderr, "corpus_wav: the corpus at %s holds less than %g s of accompaniment\n",
                 corpus_dir().c_str(), secs);
    return 3;
  }
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(argv[2], SFM_WRITE, &info);
  const auto n = static_cast<sf_count_t>(samples.size());
  if (!f || sf_writef_short(f, samples.data(), n) != n || sf_close(f) != 0) {
    std::fprintf(stderr, "corpus_wav: couldn't write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
