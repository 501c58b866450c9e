// tembrook-cli export-wav, decode-orchestra, to8k: a take's and a piece's
// audio files.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "engine/audio/audio_state.h"
#include "engine/audio/ogg_decode.h"
#include "engine/audio/take_audio.h"
#include "engine/audio/wav_export.h"
#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"
#include "engine/takes/take_recovery.h"
#include "tools/cli/commands.h"

namespace {

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

int cmd_export_wav(const std::vector<std::string>& words) {
  if (words.size() < 2 || words.size() > 3) {
    std::fprintf(stderr, "usage: tembrook-cli export-wav TAKE_DIR TAKE_NAME [OUT]\n");
    return 2;
  }
  std::string folder = without_trailing_slashes(words[0]) + "/";
  const std::string& name = words[1];
  if (!is_safe_name(name)) {
    std::fprintf(stderr, "export-wav: \"%s\" is not a take name\n", name.c_str());
    return 2;
  }
  // A take still marked as being recorded is not whole: every command
  // treats it alike until it is recovered.
  if (path_exists(folder + name + "." + RECORDING_MARK)) {
    std::fprintf(stderr, "export-wav: %s\n", take_in_recording_message(name).c_str());
    return 1;
  }
  std::string out = words.size() == 3 ? words[2] : folder + name;
  if (!ends_with(out, ".wav")) out += ".wav";

  // The soloist against the orchestra, as the "solo/accomp" output mix has it.
  const MIX_MODE mix = settings.mix[1];
  std::atomic<float> progress{0};
  std::atomic<bool> done{false};
  bool ok = false;
  std::thread worker([&] {
    ok = export_take_wav(folder, name, out, mix, &progress);
    done.store(true, std::memory_order_release);
  });
  bool show = isatty(fileno(stderr));
  while (!done.load(std::memory_order_acquire)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (show) std::fprintf(stderr, "\r%3.0f%%", 100 * progress.load(std::memory_order_relaxed));
  }
  worker.join();
  if (show) std::fprintf(stderr, "\r");
  if (!ok) {
    std::fprintf(stderr, "export-wav: couldn't export %s from %s\n", name.c_str(), folder.c_str());
    return 1;
  }
  std::printf("wrote %s\n", out.c_str());
  return 0;
}

int cmd_decode_orchestra(const std::vector<std::string>& words) {
  if (words.size() != 1) {
    std::fprintf(stderr, "usage: tembrook-cli decode-orchestra PIECE_DIR\n");
    return 2;
  }
  std::string folder = without_trailing_slashes(words[0]);
  std::string tag = folder.substr(folder.find_last_of('/') + 1);
  if (!is_safe_name(tag)) {
    std::fprintf(stderr, "decode-orchestra: \"%s\" is not a piece folder\n", words[0].c_str());
    return 2;
  }
  std::string stem = folder + "/" + tag;
  std::printf("Decompressing audio ...\n");
  if (!decode_orchestra(stem)) {
    std::fprintf(stderr, "Couldn't find Ogg Vorbis data\n");
    return 1;
  }
  std::printf("wrote %s.raw\n", stem.c_str());
  return 0;
}

int cmd_to8k(const std::vector<std::string>& words) {
  if (words.size() != 2) {
    std::fprintf(stderr, "usage: tembrook-cli to8k IN.48k OUT.raw\n");
    return 2;
  }
  int frames = convert_48k_to_8k(words[0]);
  if (frames < 0) {
    std::fprintf(stderr, "couldn't open %s\n", words[0].c_str());
    return 1;
  }
  if (!write_take_audio(words[1])) {
    std::fprintf(stderr, "couldn't write %s\n", words[1].c_str());
    return 1;
  }
  std::printf("wrote %s: %d frames (%.2f s)\n", words[1].c_str(), frames,
              frames * 256.0 / 8000.0);
  return 0;
}
