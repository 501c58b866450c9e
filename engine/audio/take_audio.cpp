/*
 * Moves a take's 16-bit tracks between files and the shared recording buffers. Solo and orchestra
 * tracks are read whole and written through an atomic file. Files at 48 kHz are reduced frame by
 * frame into the buffers' FRAME_SAMPLES per frame. A file too long for the buffer stops the
 * program.
 */
#include "engine/audio/take_audio.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/audio/audio_format.h"
#include "engine/audio/audio_state.h"
#include "engine/audio/downsample.h"
#include "engine/audio/orchestra_copy.h"
#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/read_file.h"
#include "engine/core/stop.h"

namespace {

int read_signal(const std::string& path, int16_t* buffer) {
  log_line("reading %s", path.c_str());
  FILE* f = open_to_read(path.c_str(), "rb");
  if (!f) {
    log_line("couldn't open %s", path.c_str());
    return -1;
  }
  struct stat st;
  // A file of RECORDING_BYTES or more stops the program rather than being cut short. A failed
  // fstat skips this check, leaving the bounded read.
  if (fstat(fileno(f), &st) == 0 && st.st_size >= RECORDING_BYTES) {
    std::fclose(f);
    stop_program("%s too long", path.c_str());
  }
  // Bounded by the buffer even if the file grew since it was measured.
  size_t samples = std::fread(buffer, 2, RECORDING_SAMPLES, f);
  std::fclose(f);
  // A trailing partial frame is dropped: 3 * FRAME_SAMPLES + 1 samples count as 3 frames.
  int frames = static_cast<int>(samples / FRAME_SAMPLES);
  log_line("%d frames read", frames);
  return frames;
}

bool write_signal(const std::string& path, const int16_t* buffer, int frames) {
  log_line("writing %s", path.c_str());
  AtomicFile out;
  if (!out.open(path, "wb")) {
    log_line("couldn't open %s: %s", path.c_str(), out.reason());
    return false;
  }
  size_t samples = static_cast<size_t>(frames) * FRAME_SAMPLES;
  if (std::fwrite(buffer, 2, samples, out.file()) != samples) {
    log_line("couldn't write %s: %s", path.c_str(), std::strerror(errno));
    return false;
  }
  if (!out.commit()) {
    log_line("couldn't write %s: %s", path.c_str(), out.reason());
    return false;
  }
  return true;
}

}  // namespace

int read_take_audio(const std::string& path) {
  // A failed read (-1) leaves the previous recording length.
  int frames = read_signal(path, audio.recording.solo);
  if (frames >= 0) audio.recording.frames = frames;
  return frames;
}

int read_take_orchestra(const std::string& path) {
  // This leaves the recording length as the solo track set it.
  return read_signal(path, audio.recording.orchestra);
}

void set_recording_length(int32_t frames) { audio.recording.frames = frames; }

bool write_take_audio(const std::string& path) {
  return write_signal(path, audio.recording.solo, audio.recording.frames);
}

bool write_take_orchestra(const std::string& path) {
  return write_signal(path, audio.recording.orchestra, audio.recording.frames);
}

int convert_48k_to_8k(const std::string& path) {
  FILE* f = open_to_read(path.c_str(), "rb");
  if (!f) {
    log_line("couldn't open %s", path.c_str());
    return -1;
  }
  // Read a second or so at a time, reduced a frame at a time as the recording path does.
  constexpr int BLOCK_FRAMES = 32;
  std::vector<int16_t> block(static_cast<size_t>(BLOCK_FRAMES) * FRAME_SAMPLES_48K);
  int frame = 0;
  // fread counts whole 48 kHz frames, so a trailing partial frame is never reduced.
  while (size_t got = std::fread(block.data(), FRAME_BYTES_48K, BLOCK_FRAMES, f)) {
    for (size_t k = 0; k < got; ++k, ++frame) {
      if (frame >= RECORDING_FRAMES) {
        std::fclose(f);
        stop_program("%s too long", path.c_str());
      }
      int16_t* out = audio.recording.solo + static_cast<int64_t>(frame) * FRAME_SAMPLES;
      // Any output count other than FRAME_SAMPLES stops the program.
      if (filtered_downsample(&audio.solo_downsampler, block.data() + k * FRAME_SAMPLES_48K, FRAME_SAMPLES_48K,
                              frame, out) != FRAME_SAMPLES) {
        std::fclose(f);
        stop_program("error in using filtered_downsample");
      }
    }
    // A short block means the file ended or the read failed, so no further read is tried.
    if (got < BLOCK_FRAMES) break;
  }
  std::fclose(f);
  audio.recording.frames = frame;
  return frame;
}

int reduce_48o_to_8k(const std::string& path, int frames) {
  FILE* f = open_to_read(path.c_str(), "rb");
  if (!f) {
    log_line("couldn't open %s", path.c_str());
    return -1;
  }
  // The clamp keeps both the loop and the zero-fill inside the orchestra buffer.
  frames = std::min(frames, RECORDING_FRAMES);
  ORCHESTRA_COPY copy;
  orchestra_copy_reset(&copy);
  int16_t block[FRAME_SAMPLES_48K];
  int whole = 0;
  while (whole < frames && std::fread(block, 2, FRAME_SAMPLES_48K, f) == FRAME_SAMPLES_48K) {
    orchestra_copy_add(&copy, block, FRAME_SAMPLES_48K, audio.recording.orchestra,
                       static_cast<int64_t>(frames) * FRAME_SAMPLES);
    ++whole;
  }
  std::fclose(f);
  // Frames the file could not supply are zeroed up to `frames`, and only frames actually read are
  // counted. For example, with frames 100 and a file of 60 whole frames, frames 60..99 are zeroed
  // and 60 is returned.
  std::fill(audio.recording.orchestra + static_cast<int64_t>(whole) * FRAME_SAMPLES,
            audio.recording.orchestra + static_cast<int64_t>(frames) * FRAME_SAMPLES, 0);
  return whole;
}
