#include "engine/audio/ogg_decode.h"

#include <cstdlib>
#include <memory>
#include <vector>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "engine/audio/audio_format.h"
#include "engine/audio/opening_clip.h"
#include "engine/audio/resampling.h"
#include "engine/audio/wav_export.h"
#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"

namespace {

constexpr const char* NO_OGG = "Couldn't find Ogg Vorbis data";

std::vector<int16_t> mix_down(const short* interleaved, int frames, int channels) {
  std::vector<int16_t> mono(frames);
  for (int i = 0; i < frames; ++i) {
    int sum = 0;
    for (int c = 0; c < channels; ++c) sum += interleaved[static_cast<size_t>(i) * channels + c];
    mono[i] = static_cast<int16_t>(sum / channels);
  }
  return mono;
}

bool to_device_rate(std::vector<int16_t>* samples, int rate) {
  std::vector<float> in(samples->size());
  src_short_to_float_array(samples->data(), in.data(), static_cast<int>(in.size()));
  double ratio = static_cast<double>(DEVICE_RATE) / rate;
  std::vector<float> out(static_cast<size_t>(in.size() * ratio) + 16);
  SRC_DATA job{};
  job.data_in = in.data();
  job.input_frames = static_cast<long>(in.size());
  job.data_out = out.data();
  job.output_frames = static_cast<long>(out.size());
  job.src_ratio = ratio;
  if (src_simple(&job, RESAMPLER_QUALITY, 1) != 0) return false;
  samples->resize(job.output_frames_gen);
  src_float_to_short_array(out.data(), samples->data(), static_cast<int>(samples->size()));
  return true;
}

}  // namespace

bool decode_ogg_to_raw(const std::string& ogg_path, const std::string& raw_path) {
  int channels = 0, rate = 0;
  short* decoded = nullptr;
  int frames = stb_vorbis_decode_filename(ogg_path.c_str(), &channels, &rate, &decoded);
  std::unique_ptr<short, decltype(&std::free)> owned(decoded, &std::free);
  if (frames <= 0 || !decoded || channels <= 0) {
    log_line("%s", NO_OGG);
    return false;
  }
  std::vector<int16_t> mono;
  if (channels == 1) {
    mono.assign(decoded, decoded + frames);
  } else {
    // A mono orchestra is what the vocoder reads; interleaved channels
    // written as one would play at the wrong speed.
    log_line("%s has %d channels: mixing them to one", ogg_path.c_str(), channels);
    mono = mix_down(decoded, frames, channels);
  }
  owned.reset();
  if (rate != DEVICE_RATE) {
    log_line("%s is at %d Hz: converting to %d Hz", ogg_path.c_str(), rate, DEVICE_RATE);
    if (!to_device_rate(&mono, rate)) {
      log_line("%s", NO_OGG);
      return false;
    }
  }
  AtomicFile out;
  if (!out.open(raw_path, "wb")) {
    log_line("couldn't open %s", raw_path.c_str());
    return false;
  }
  if (std::fwrite(mono.data(), 2, mono.size(), out.file()) != mono.size() || !out.commit()) {
    log_line("couldn't write %s", raw_path.c_str());
    return false;
  }
  return true;
}

std::string prepare_opening_clip() {
  std::string wav = data_root() + "opening_clip.wav";
  if (path_exists(wav)) return wav;
  // From the installation data, not the working folder: the program may
  // be started from anywhere.
  std::string ogg = install_data_dir() + "opening_clip.ogg";
  int channels = 0, rate = 0;
  short* decoded = nullptr;
  int frames = stb_vorbis_decode_filename(ogg.c_str(), &channels, &rate, &decoded);
  std::unique_ptr<short, decltype(&std::free)> owned(decoded, &std::free);
  if (frames <= 0 || !decoded || channels <= 0) {
    log_line("%s", NO_OGG);
    return "";
  }
  // The clip's own rate goes in the header, so that a clip made at
  // another rate still plays at its pitch.
  size_t values = static_cast<size_t>(frames) * channels;
  AtomicFile out;
  if (!out.open(wav, "wb") || !write_wav_header(out.file(), channels, rate, frames) ||
      std::fwrite(decoded, 2, values, out.file()) != values || !out.commit()) {
    log_line("couldn't write %s", wav.c_str());
    return "";
  }
  return wav;
}

bool decode_orchestra(const std::string& piece_path) {
  return decode_ogg_to_raw(piece_path + ".ogg", piece_path + ".raw");
}
