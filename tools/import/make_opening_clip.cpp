// make-opening-clip: the installation's opening clip ("opening_clip.ogg"),
// the first phrase of the demo piece's orchestra from its first note, with a
// short fade in and a long fade out, its peak at -3 dB, in stereo as the
// clip player reads it.
//
//   make-opening-clip ORCHESTRA OUT.ogg [SECONDS]
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/core/stop.h"
#include "engine/import/audio_import.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: make-opening-clip ORCHESTRA OUT.ogg [SECONDS]\n");
    return 2;
  }
  try {
    const double secs = argc == 4 ? std::atof(argv[3]) : 8.5;
    std::vector<float> mono = read_audio_48k_mono(argv[1]);
    // The recording's lead-in is silence: begin just before the first note.
    float loudest = 0;
    for (float x : mono) loudest = std::max(loudest, std::fabs(x));
    size_t from = 0;
    while (from < mono.size() && std::fabs(mono[from]) < 0.01f * loudest) ++from;
    from = from > DEVICE_RATE / 20 ? from - DEVICE_RATE / 20 : 0;
    mono.erase(mono.begin(), mono.begin() + static_cast<long>(from));
    const size_t n = std::min(mono.size(), static_cast<size_t>(secs * DEVICE_RATE));
    const float peak_gain = loudest > 0 ? 0.708f / loudest : 1.0f;
    const double fade_in = 0.05 * DEVICE_RATE, fade_out = 2.0 * DEVICE_RATE;
    std::vector<float> stereo(2 * n);
    for (size_t i = 0; i < n; ++i) {
      double gain = std::min(1.0, i / fade_in);
      const double left = static_cast<double>(n - i);
      if (left < fade_out) gain *= 0.5 - 0.5 * std::cos(M_PI * left / fade_out);
      stereo[2 * i] = stereo[2 * i + 1] = static_cast<float>(mono[i] * peak_gain * gain);
    }
    SF_INFO info{};
    info.samplerate = DEVICE_RATE;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open(argv[2], SFM_WRITE, &info);
    if (!f) stop_program("couldn't write %s: %s", argv[2], sf_strerror(nullptr));
    double quality = 0.4;
    sf_command(f, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    const sf_count_t put = sf_writef_float(f, stereo.data(), static_cast<sf_count_t>(n));
    if (sf_close(f) != 0 || put != static_cast<sf_count_t>(n))
      stop_program("couldn't write %s", argv[2]);
    std::printf("make-opening-clip: %.2f s of stereo in %s\n", n / double(DEVICE_RATE), argv[2]);
  } catch (const Stop& stop) {
    std::fprintf(stderr, "%s\n", stop.what());
    return 1;
  }
  return 0;
}
