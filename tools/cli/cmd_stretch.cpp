// tembrook-cli stretch: an orchestra recording through the vocoder at one
// rate, written as a 48 kHz stereo WAV.
//
// INPUT is a piece (its tag in the data root, or its folder), loaded with its
// orchestra recording (".raw" or ".voc", ".tap") and parse, whose note times
// keep the attacks whole; a piece that does not load is refused, and a folder
// holding only a recording plays without note times. Or INPUT is an audio
// file: a headerless ".raw" (mono 16-bit at 48 kHz) or anything libsndfile
// reads (WAV, FLAC, ...) at 48 kHz, mixed down to mono, stretched without
// note times.
#include <sndfile.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/piece_load.h"
#include "engine/audio/audio_state.h"
#include "engine/audio/orchestra_source.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/audio/stretch_render.h"
#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/core/read_file.h"
#include "engine/core/settings.h"
#include "tools/cli/args.h"
#include "tools/cli/commands.h"

namespace {

// The piece path (folder + tag) that INPUT names, or "" when it names a file.
std::string piece_path_of(std::string input) {
  while (input.size() > 1 && input.back() == '/') input.pop_back();
  if (is_folder(input)) return input + "/" + input.substr(input.rfind('/') + 1);
  const std::string folder = data_root() + "scores/" + input;
  if (is_safe_name(input) && is_folder(folder)) return folder + "/" + input;
  return "";
}

// Any of the score's files is there, even as a broken link.
bool holds_a_score(const std::string& piece) {
  struct stat st;
  for (const char* ext : {".solo", ".acc", ".bar"})
    if (::lstat((piece + ext).c_str(), &st) == 0) return true;
  return false;
}

// Audio comes in and goes out in blocks of this many frames: one system call
// per block, not per sample.
constexpr int BLOCK_FRAMES = 16384;

bool read_raw(const std::string& path, std::vector<int16_t>* samples) {
  FILE* f = open_to_read(path, "rb");
  if (!f) return false;
  std::vector<int16_t> block(BLOCK_FRAMES);
  while (size_t got = std::fread(block.data(), 2, block.size(), f))
    samples->insert(samples->end(), block.begin(), block.begin() + static_cast<long>(got));
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool read_with_sndfile(const std::string& path, std::vector<int16_t>* samples, std::string* error) {
  SF_INFO info{};
  const int fd = open_fd_to_read(path);
  if (fd < 0) {
    *error = cannot_read(path);
    return false;
  }
  SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
  if (!file) {
    *error = std::string("couldn't open ") + path + ": " + sf_strerror(nullptr);
    return false;
  }
  if (info.samplerate != 48000) {
    *error = path + " is at " + std::to_string(info.samplerate) + " Hz; the vocoder plays 48000 Hz";
    sf_close(file);
    return false;
  }
  const int channels = info.channels;
  std::vector<short> block(static_cast<size_t>(BLOCK_FRAMES) * channels);
  samples->reserve(static_cast<size_t>(info.frames));
  while (sf_count_t got = sf_readf_short(file, block.data(), BLOCK_FRAMES)) {
    for (sf_count_t i = 0; i < got; ++i) {
      long sum = 0;
      for (int c = 0; c < channels; ++c) sum += block[i * channels + c];
      samples->push_back(static_cast<int16_t>(sum / channels));
    }
  }
  sf_close(file);
  return true;
}

// Stereo frames gathered from the hops and written a block at a time.
struct WavSink {
  SNDFILE* file = nullptr;
  bool failed = false;
  std::vector<short> stereo = std::vector<short>(2 * BLOCK_FRAMES);
  int frames = 0;

  void flush() {
    if (frames > 0 && sf_writef_short(file, stereo.data(), frames) != frames) failed = true;
    frames = 0;
  }
};

void write_stereo_hop(void* context, const int16_t* hop, int n) {
  auto* out = static_cast<WavSink*>(context);
  if (out->frames + n > BLOCK_FRAMES) out->flush();
  short* at = out->stereo.data() + 2 * out->frames;
  for (int i = 0; i < n; ++i) at[2 * i] = at[2 * i + 1] = hop[i];
  out->frames += n;
}

// The whole text is a number.
bool parse_number(const std::string& text, float* value) {
  char* end = nullptr;
  *value = std::strtof(text.c_str(), &end);
  return !text.empty() && *end == '\0';
}

}  // namespace

int cmd_stretch(const std::vector<std::string>& words) {
  Args args(words, {});
  if (const std::string why = args.problem(2, 2, {"rate", "tuning", "seconds"}); !why.empty())
    return usage_error("stretch", why);
  if (!args.option("rate")) return usage_error("stretch", "--rate is needed");
  const std::string& input = args.positional()[0];
  const std::string& output = args.positional()[1];
  float seconds = 0;
  if (args.option("seconds") && !(parse_number(*args.option("seconds"), &seconds) && seconds > 0)) {
    std::fprintf(stderr, "stretch: --seconds must be above 0\n");
    return 2;
  }
  float rate = 0;
  // Rate 0 holds the first notes for ever, so it needs a length.
  if (!parse_number(*args.option("rate"), &rate) || !(rate >= 0) || rate > 100 || (rate == 0 && seconds == 0)) {
    std::fprintf(stderr, "stretch: the rate must be from 0 to 100 (0 only with --seconds)\n");
    return 2;
  }
  float tuning = settings.tuning;
  if (args.option("tuning") && !(parse_number(*args.option("tuning"), &tuning) && tuning >= 220 && tuning <= 700)) {
    std::fprintf(stderr, "stretch: the tuning must be between 220 and 700 Hz\n");
    return 2;
  }

  std::vector<int16_t> samples;
  ORCHESTRA_SOURCE source;
  const std::string piece = piece_path_of(input);
  if (!piece.empty()) {
    PIECE_LOAD load;
    load.folder = piece.substr(0, piece.rfind('/') + 1);
    load.tag = piece.substr(piece.rfind('/') + 1);
    load.orchestra = true;
    std::string why;
    if (!load_piece(load, &why)) {
      // A piece that does not load is not played as something else: a
      // damaged recording or score is named and left alone.
      if (holds_a_score(piece)) {
        std::fprintf(stderr, "stretch: %s\n", why.c_str());
        return 1;
      }
      // A folder holding only a recording has no note times to keep: its
      // attacks are stretched like the rest.
      if (!open_orchestra_audio(piece)) {
        std::fprintf(stderr, "stretch: neither audio format present in %s\n", input.c_str());
        return 1;
      }
      std::fprintf(stderr, "stretch: %s: without the note times\n", why.c_str());
    }
    source = orchestra_source_of(audio.orchestra);
  } else {
    std::string error;
    bool read = false;
    if (input.ends_with(".raw")) {
      read = read_raw(input, &samples);
      if (!read) error = cannot_read(input);
    } else {
      read = read_with_sndfile(input, &samples, &error);
    }
    if (!read) {
      std::fprintf(stderr, "stretch: %s\n", error.c_str());
      return 1;
    }
    if (samples.size() < static_cast<size_t>(VOCODER_HOP)) {
      std::fprintf(stderr, "stretch: %s holds no audio (%zu samples)\n", input.c_str(), samples.size());
      return 1;
    }
    source.samples = samples.data();
    source.num_samples = static_cast<int64_t>(samples.size());
    source.num_hops = static_cast<int32_t>(samples.size() / VOCODER_HOP);
  }

  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  WavSink sink;
  sink.file = sf_open(output.c_str(), SFM_WRITE, &info);
  if (!sink.file) {
    std::fprintf(stderr, "stretch: couldn't open %s\n", output.c_str());
    return 1;
  }
  vocoder_init();  // the transforms are planned at start-up, not timed with the hops
  const auto began = std::chrono::steady_clock::now();
  const int hops = render_stretched(source, rate, tuning, seconds, HOP_SINK{&sink, write_stereo_hop});
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  sink.flush();
  if (sf_close(sink.file) != 0 || sink.failed) {
    std::fprintf(stderr, "stretch: couldn't write %s\n", output.c_str());
    std::remove(output.c_str());
    return 1;
  }
  const double out_secs = hops * 1024 / 48000.0;
  std::printf("stretched %.2f s of %s at rate %.3f, tuning %.2f Hz: %.2f s to %s\n",
              source.num_hops * VOCODER_HOP / 48000.0, input.c_str(), rate, tuning, out_secs, output.c_str());
  std::printf("rendered %d hops in %.3f s (%.0f x real time)\n", hops, took, took > 0 ? out_secs / took : 0.0);
  return 0;
}
