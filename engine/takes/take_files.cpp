#include "engine/takes/take_files.h"

#include <cstdio>
#include <cstring>

#include "engine/audio/take_audio.h"
#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/score/positions.h"
#include "engine/takes/take_state.h"

bool new_take_name() {
  if (!take.tag[0]) return false;
  for (int number = 0; number < MAX_TAKES; ++number) {
    char name[TAKE_TEXT + 8];
    std::snprintf(name, sizeof name, "%s.%03d", take.tag, number);
    if (!path_exists(take_file_of(name, "raw"))) return select_take(name);
  }
  log_line("1000 files??? every take name from %s.000 to %s.999 is used in %s", take.tag, take.tag,
           take_folder().c_str());
  return false;
}

int save_aborted_take(bool live) {
  if (!new_take_name()) return 0;
  make_folders(take_folder());
  if (!write_take_audio(take_file("raw"))) return 0;
  if (live && !write_take_orchestra(take_file("ork"))) return 0;
  std::string path = take_file("times");
  AtomicFile times;
  if (!times.open(path)) {
    log_line("couldn't open %s", path.c_str());
    return 0;
  }
  std::fprintf(times.file(), "start_pos = %s\n", pos_string(take.range.start).c_str());
  std::fprintf(times.file(), "end_pos = %s\n", pos_string(take.range.end).c_str());
  if (!times.commit()) {
    log_line("couldn't open %s", path.c_str());
    return 0;
  }
  return 1;
}

int accomp_on_speakers_of_take() {
  if (!path_exists(take_file("ork"))) return 0;
  FILE* f = std::fopen(take_file("times").c_str(), "r");
  if (!f) return 0;
  int value = 1;  // speakers, the default, when the take does not say
  char word[512];
  while (std::fscanf(f, "%511s", word) == 1) {
    if (std::strcmp(word, "accomp_on_speakers") != 0) continue;
    int v;
    if (std::fscanf(f, " = %d", &v) == 1) value = v;
    break;
  }
  std::fclose(f);
  return value;
}
