/*
 * Loads a piece's orchestra recording into audio.orchestra, replacing what was there, in one of
 * two forms: 16-bit samples from ".raw" or vocoder frames from ".voc", followed by the ".tap"
 * times. open_orchestra_audio prefers ".raw" and reads the taps only after the audio has loaded. A
 * file that cannot be opened or read, or that is shorter than one hop, stops the program, while a
 * failed allocation of the samples returns 0. The attack list is emptied on each open and refilled
 * by set_orchestra_attacks_from_score, which needs the score's accompaniment times to be already
 * set.
 */
#include "engine/audio/piece_audio.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/audio/attack_path.h"
#include "engine/audio/audio_state.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/read_file.h"
#include "engine/core/stop.h"
#include "engine/score/score_model.h"

namespace {

// The file's size in bytes; stops the program when it cannot be opened.
FILE* open_or_stop(const std::string& path, int64_t* bytes) {
  FILE* f = open_to_read(path, "rb");
  if (!f) stop_program("%s", cannot_read(path).c_str());
  struct stat st;
  *bytes = fstat(fileno(f), &st) == 0 ? st.st_size : 0;
  return f;
}

// A recording shorter than one vocoder hop has nothing to play: the file
// is damaged (cut short or emptied), and the vocoder needs a frame.
void refuse_short(const std::string& path, int32_t hops, int64_t bytes) {
  if (hops < 1)
    stop_program("%s: the orchestra recording holds no audio (%lld bytes)", path.c_str(),
                 static_cast<long long>(bytes));
}

}  // namespace

int read_48khz_raw_audio_name(const std::string& path) {
  ORCHESTRA_AUDIO& orch = audio.orchestra;
  int64_t bytes = 0;
  FILE* f = open_or_stop(path, &bytes);
  orch.samples.clear();
  orch.voc.clear();
  orch.hops = 0;
  try {
    // An odd trailing byte is dropped: 2049 bytes give 1024 samples.
    orch.samples.resize(bytes / 2);
  } catch (const std::bad_alloc&) {
    std::fclose(f);
    orch.samples = {};
    log_line("couldn't alloc %lld bytes in read_48khz_raw_audio_name",
             static_cast<long long>(bytes));
    // The samples are left empty with hops 0, so open_orchestra_audio returns 0 without reading
    // the taps.
    return 0;
  }
  size_t got = std::fread(orch.samples.data(), 2, orch.samples.size(), f);
  const bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) stop_program("couldn't read %s: %s", path.c_str(), std::strerror(errno));
  // Keeps only what was actually read, so a short read trims the buffer.
  orch.samples.resize(got);
  // Truncates to whole hops: 5000 samples give 4 hops, and the last 904 samples are never read as
  // a hop.
  orch.hops = static_cast<int32_t>(got / VOCODER_HOP);
  if (orch.hops < 1) orch.samples.clear();
  refuse_short(path, orch.hops, bytes);
  log_line("read %d frames from %s", orch.hops, path.c_str());
  return 1;
}

int read_orchestra_voc(const std::string& path) {
  ORCHESTRA_AUDIO& orch = audio.orchestra;
  int64_t bytes = 0;
  FILE* f = open_or_stop(path, &bytes);
  // Only whole frames count: each is 426 x 8 = 3408 bytes, so 3500 bytes give 1 frame.
  int64_t frames = bytes / static_cast<int64_t>(VOC_BINS * sizeof(VOC_BIN));
  int64_t total = frames * VOC_BINS * static_cast<int64_t>(sizeof(VOC_BIN));
  log_line("allocing %lld bytes", static_cast<long long>(total));
  orch.samples.clear();
  orch.hops = 0;
  try {
    orch.voc.resize(frames * VOC_BINS);
  } catch (const std::bad_alloc&) {
    std::fclose(f);
    stop_program("failed in mallocing vcode data");
  }
  size_t got = std::fread(orch.voc.data(), sizeof(VOC_BIN) * VOC_BINS, frames, f);
  const bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) stop_program("couldn't read %s: %s", path.c_str(), std::strerror(errno));
  // Shrinks to the frames actually read.
  orch.voc.resize(got * VOC_BINS);
  orch.hops = static_cast<int32_t>(got);
  refuse_short(path, orch.hops, bytes);
  for (VOC_BIN& bin : orch.voc) {
    if (!std::isfinite(bin.magnitude) || !std::isfinite(bin.phase))
      stop_program("%s: the orchestra's vocoder frames hold a value that is not a number", path.c_str());
    // The same angle within one turn: the vocoder's sine and cosine are
    // built for the angles it makes, and an angle of 1e28 overflowed them.
    bin.phase = static_cast<float>(std::remainder(static_cast<double>(bin.phase), 2 * M_PI));
  }
  return 1;
}

void read_taps(const std::string& path) {
  ORCHESTRA_AUDIO& orch = audio.orchestra;
  // Reset before opening, so a missing file leaves the list empty rather than stale.
  orch.num_taps = 0;
  FILE* f = open_to_read(path);
  if (!f) {
    if (read_failed_as_missing()) return;
    stop_program("%s", cannot_read(path).c_str());
  }
  double frames;
  bool bad = false;
  // Taps beyond MAX_TAPS are ignored; a bad entry is reported only after the file is closed.
  while (orch.num_taps < MAX_TAPS && scan_finite(f, &frames, &bad))
    orch.tap[orch.num_taps++] = static_cast<float>(frames_to_secs(frames));
  std::fclose(f);
  if (bad) stop_program("%s: a tap that is not a number", path.c_str());
}

void set_orchestra_attacks_from_score() {
  // One time per accompaniment note, in score order.
  std::vector<float> secs(static_cast<size_t>(score.num_accomp));
  for (int i = 0; i < score.num_accomp; ++i) secs[static_cast<size_t>(i)] = score.accomp[i].orchestra_time;
  audio.orchestra.attacks = attack_times_from(secs.data(), score.num_accomp);
}

int open_orchestra_audio(const std::string& piece_path) {
  ORCHESTRA_AUDIO& orch = audio.orchestra;
  orch.attacks.clear();  // another recording's note times mean nothing here
  std::string raw = piece_path + ".raw";
  std::string voc = piece_path + ".voc";
  // When both files exist, ".raw" wins and ".voc" is never opened.
  bool have_raw = path_exists(raw);
  if (!have_raw && !path_exists(voc)) {
    log_line("neither audio format present");
    orch.form = ORCHESTRA_NONE;
    return 0;
  }
  if (have_raw) {
    log_line("reading 48Khz data %s", raw.c_str());
    if (!read_48khz_raw_audio_name(raw)) return 0;
    orch.form = ORCHESTRA_SAMPLED;
  } else {
    log_line("reading vcode data");
    if (!read_orchestra_voc(voc)) return 0;
    orch.form = ORCHESTRA_VCODE;
  }
  // Reached only when the audio read succeeded, so a failed load leaves the taps untouched.
  read_taps(piece_path + ".tap");
  return 1;
}
