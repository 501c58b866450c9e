#include "engine/audio/ogg_decode.h"

#include <cstdlib>
#include <memory>
#include <string>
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
#include "engine/core/read_file.h"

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

// The decoder stops quietly where a stream is cut, so a cut file would
// pass for a shorter recording: its pages must run to the file's end, the
// last one marked as the stream's end. "" when they do.
std::string torn_pages(const std::string& bytes) {
  if (bytes.empty()) return "it is empty";
  size_t at = 0;
  bool ended = false;
  while (at < bytes.size()) {
    if (bytes.compare(at, 4, "OggS") != 0 || at + 27 > bytes.size())
      return at == 0 ? "it is not Ogg" : "what follows its page at byte " + std::to_string(at) + " is no page";
    const size_t segments = static_cast<unsigned char>(bytes[at + 26]);
    if (at + 27 + segments > bytes.size()) return "its last page is cut";
    size_t size = 27 + segments;
    for (size_t i = 0; i < segments; ++i) size += static_cast<unsigned char>(bytes[at + 27 + i]);
    if (at + size > bytes.size()) return "its last page is cut";
    ended = (bytes[at + 5] & 0x04) != 0;
    at += size;
  }
  if (!ended) return "it ends before its stream does";
  return "";
}

// The whole file through the read guard (a FIFO or a folder in its place
// is refused, not waited on); "" and `why` set when it cannot be read.
bool read_ogg(const std::string& path, std::string* bytes, std::string* why) {
  constexpr size_t OGG_LIMIT = size_t{1} << 30;
  if (!read_text_file(path, bytes, OGG_LIMIT)) {
    *why = cannot_read(path);
    return false;
  }
  if (const std::string torn = torn_pages(*bytes); !torn.empty()) {
    *why = std::string(NO_OGG) + " in " + path + ": " + torn;
    return false;
  }
  return true;
}

}  // namespace

bool decode_ogg_to_raw(const std::string& ogg_path, const std::string& raw_path, std::string* failure) {
  std::string why_here;
  std::string& why = failure ? *failure : why_here;
  why.clear();
  std::string bytes;
  if (!read_ogg(ogg_path, &bytes, &why)) {
    log_line("%s", why.c_str());
    return false;
  }
  int channels = 0, rate = 0;
  short* decoded = nullptr;
  int frames = stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()), &channels, &rate, &decoded);
  std::unique_ptr<short, decltype(&std::free)> owned(decoded, &std::free);
  bytes = std::string();
  if (frames <= 0 || !decoded || channels <= 0) {
    why = std::string(NO_OGG) + " in " + ogg_path + ": it holds no Vorbis sound that decodes";
    log_line("%s", why.c_str());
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
      why = std::string(NO_OGG) + " in " + ogg_path + ": its rate of " + std::to_string(rate) +
            " Hz cannot be converted";
      log_line("%s", why.c_str());
      return false;
    }
  }
  AtomicFile out;
  if (!out.open(raw_path, "wb") ||
      std::fwrite(mono.data(), 2, mono.size(), out.file()) != mono.size() || !out.commit()) {
    why = "couldn't write " + raw_path + ": " + out.reason();
    log_line("%s", why.c_str());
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
  std::string bytes, why;
  if (!read_ogg(ogg, &bytes, &why)) {
    log_line("%s", why.c_str());
    return "";
  }
  int channels = 0, rate = 0;
  short* decoded = nullptr;
  int frames = stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()), &channels, &rate, &decoded);
  std::unique_ptr<short, decltype(&std::free)> owned(decoded, &std::free);
  if (frames <= 0 || !decoded || channels <= 0) {
    log_line("%s in %s", NO_OGG, ogg.c_str());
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

bool decode_orchestra(const std::string& piece_path, std::string* why) {
  return decode_ogg_to_raw(piece_path + ".ogg", piece_path + ".raw", why);
}
