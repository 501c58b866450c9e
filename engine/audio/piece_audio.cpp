#include "engine/audio/piece_audio.h"

#include <sys/stat.h>

#include <cstdio>
#include <new>

#include "engine/audio/attack_path.h"
#include "engine/audio/audio_state.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/stop.h"
#include "engine/score/score_model.h"

namespace {

// The file's size in bytes; stops the program when it cannot be opened.
FILE* open_or_stop(const std::string& path, int64_t* bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) stop_program("couldn't read %s", path.c_str());
  struct stat st;
  *bytes = fstat(fileno(f), &st) == 0 ? st.st_size : 0;
  return f;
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
    orch.samples.resize(bytes / 2);
  } catch (const std::bad_alloc&) {
    std::fclose(f);
    orch.samples = {};
    log_line("couldn't alloc %lld bytes in read_48khz_raw_audio_name",
             static_cast<long long>(bytes));
    return 0;
  }
  size_t got = std::fread(orch.samples.data(), 2, orch.samples.size(), f);
  std::fclose(f);
  orch.samples.resize(got);
  orch.hops = static_cast<int32_t>(got / VOCODER_HOP);
  log_line("read %d frames from %s", orch.hops, path.c_str());
  return 1;
}

int read_vcode_data(const std::string& path) {
  ORCHESTRA_AUDIO& orch = audio.orchestra;
  int64_t bytes = 0;
  FILE* f = open_or_stop(path, &bytes);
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
  std::fclose(f);
  orch.voc.resize(got * VOC_BINS);
  orch.hops = static_cast<int32_t>(got);
  return 1;
}

void read_taps(const std::string& path) {
  ORCHESTRA_AUDIO& orch = audio.orchestra;
  orch.num_taps = 0;
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return;
  float frames;
  while (orch.num_taps < MAX_TAPS && std::fscanf(f, "%f", &frames) == 1)
    orch.tap[orch.num_taps++] = static_cast<float>(frames_to_secs(frames));
  std::fclose(f);
}

void set_orchestra_attacks_from_score() {
  std::vector<float> secs(static_cast<size_t>(score.num_accomp));
  for (int i = 0; i < score.num_accomp; ++i) secs[static_cast<size_t>(i)] = score.accomp[i].orchestra_time;
  audio.orchestra.attacks = attack_times_from(secs.data(), score.num_accomp);
}

int open_orchestra_audio(const std::string& piece_path) {
  ORCHESTRA_AUDIO& orch = audio.orchestra;
  orch.attacks.clear();  // another recording's note times mean nothing here
  std::string raw = piece_path + ".raw";
  std::string voc = piece_path + ".voc";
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
    if (!read_vcode_data(voc)) return 0;
    orch.form = ORCHESTRA_VCODE;
  }
  read_taps(piece_path + ".tap");
  return 1;
}
