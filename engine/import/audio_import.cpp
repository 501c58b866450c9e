/*
 * Reads any audio libsndfile opens into mono 48 kHz floats, and writes float samples either as
 * headerless little-endian 16-bit or through libsndfile as Ogg Vorbis, FLAC or WAV. Both writers
 * go in blocks of WRITE_BLOCK_FRAMES, and on a failed write they remove the partly written file
 * before stopping the program.
 */
#include "engine/import/audio_import.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/audio/rate_convert.h"
#include "engine/core/atomic_file.h"
#include "engine/core/stop.h"
#include "engine/core/read_file.h"

std::vector<float> read_audio_48k_mono(const std::string& path) {
  SF_INFO info{};
  const int fd = open_fd_to_read(path);
  if (fd < 0) stop_program("%s", cannot_read(path).c_str());
  // SF_TRUE hands the descriptor to libsndfile, so sf_close closes it.
  SNDFILE* f = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
  if (!f) stop_program("couldn't read %s: %s", path.c_str(), sf_strerror(nullptr));
  // A header claiming no channels, rate or frames stops here, before frames times channels sizes
  // the buffer.
  if (info.channels < 1 || info.samplerate < 1 || info.frames < 1) {
    sf_close(f);
    stop_program("%s holds no audio", path.c_str());
  }
  std::vector<float> interleaved(static_cast<size_t>(info.frames) * info.channels);
  sf_count_t got = sf_readf_float(f, interleaved.data(), info.frames);
  sf_close(f);
  // Fewer frames than the header claims are accepted; only the `got` frames decoded are mixed.
  if (got <= 0) stop_program("couldn't read %s: no samples decoded", path.c_str());

  std::vector<float> mono(static_cast<size_t>(got));
  // Each frame becomes the mean of its channels: a stereo frame (0.5, -0.1) gives 0.2, so full
  // scale stays at +-1.
  for (sf_count_t i = 0; i < got; ++i) {
    float sum = 0;
    for (int c = 0; c < info.channels; ++c) sum += interleaved[i * info.channels + c];
    mono[i] = sum / info.channels;
  }
  std::string failure;
  if (!convert_to_48k(&mono, info.samplerate, &failure))
    stop_program("couldn't convert %s to 48 kHz: %s", path.c_str(), failure.c_str());
  return mono;
}

// Written a block at a time: a recording of a whole movement is hundreds
// of megabytes, and libvorbis works on the stack in proportion to what one
// call hands it (one call of ten minutes overflows it).
constexpr size_t WRITE_BLOCK_FRAMES = 1 << 14;

void write_raw16(const std::string& path, const std::vector<float>& samples,
                 const std::string& shown) {
  const char* name = shown.empty() ? path.c_str() : shown.c_str();
  FILE* f = create_new_file(path);
  if (!f) stop_program("couldn't write %s: %s", name, std::strerror(errno));
  // Two bytes a frame, one block at a time: 32 KiB on the stack.
  uint8_t bytes[2 * WRITE_BLOCK_FRAMES];
  bool ok = true;
  for (size_t at = 0; ok && at < samples.size(); at += WRITE_BLOCK_FRAMES) {
    size_t n = std::min(WRITE_BLOCK_FRAMES, samples.size() - at);
    for (size_t i = 0; i < n; ++i) {
      // Clamped first so the cast cannot overflow; with the default rounding mode 0.5 gives
      // 16383.5, rounded to the even 16384 (0x4000), stored low byte first as 00 40, and -1.0
      // gives -32767, stored as 01 80.
      float x = std::clamp(samples[at + i], -1.0f, 1.0f) * 32767.0f;
      auto s = static_cast<int16_t>(std::lrint(x));
      bytes[2 * i] = static_cast<uint8_t>(s & 0xFF);
      bytes[2 * i + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
    }
    ok = std::fwrite(bytes, 1, 2 * n, f) == 2 * n;
  }
  // errno is taken right after the failed fwrite, before fclose can change it; EIO stands in when
  // errno was left at 0.
  int error = ok ? 0 : errno;
  // A failing fclose counts only when the writes succeeded, since buffered bytes are flushed
  // there.
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    // Nothing half written stays behind.
    std::remove(path.c_str());
    stop_program("couldn't write %s: %s", name, std::strerror(error ? error : EIO));
  }
}

// Asks libsndfile whether it could write mono Vorbis at the device rate, without opening any file.
bool ogg_encoder_at_hand() {
  SF_INFO info{};
  info.samplerate = DEVICE_RATE;
  info.channels = 1;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  return sf_format_check(&info) != 0;
}

void write_audio_file(const std::string& path, const std::vector<float>& samples, int rate,
                      const std::string& shown) {
  const char* name = shown.empty() ? path.c_str() : shown.c_str();
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  // The extension test is case-sensitive: "take.OGG" stops.
  if (path.ends_with(".ogg"))
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  else if (path.ends_with(".flac"))
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  else if (path.ends_with(".wav"))
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  else
    stop_program("%s: write .ogg, .flac or .wav", path.c_str());
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) stop_program("couldn't write %s: %s", name, sf_strerror(nullptr));
  if (path.ends_with(".ogg")) {
    // On libsndfile's 0 to 1 quality scale.
    double quality = 0.4;  // about 100 kbit/s mono: transparent for this material
    sf_command(f, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
  }
  // Clipping, not wrapping, should a render ever exceed full scale.
  int clip = SF_TRUE;
  sf_command(f, SFC_SET_CLIPPING, &clip, sizeof clip);
  bool ok = true;
  for (size_t at = 0; ok && at < samples.size(); at += WRITE_BLOCK_FRAMES) {
    auto n = static_cast<sf_count_t>(std::min(WRITE_BLOCK_FRAMES, samples.size() - at));
    ok = sf_writef_float(f, samples.data() + at, n) == n;
  }
  // sf_strerror(f) is read while f is still open, and errno is saved before sf_close can change
  // it.
  std::string reason = ok ? "" : sf_strerror(f);
  int error = errno;
  // As in write_raw16, a close failure only counts when every block was written.
  if (sf_close(f) != 0 && ok) {
    ok = false;
    reason = std::strerror(errno ? errno : EIO);
  }
  if (!ok) {
    std::remove(path.c_str());
    // libsndfile's text for a failed write says nothing of the cause.
    if (error) reason += std::string(" (") + std::strerror(error) + ")";
    stop_program("couldn't write %s: %s", name, reason.c_str());
  }
}
