/*
 * Names new takes, lists a take's files, saves a take stopped early, and reads where a take's
 * accompaniment played. new_take_name scans the take folder once and selects the lowest free
 * number through select_take. save_aborted_take calls it first, so the audio and the range-only
 * ".times" are written under that new name. HeardAsRecorded swaps settings.accomp_on_speakers for
 * the current take's value while it lives.
 */
#include "engine/takes/take_files.h"

#include <dirent.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/audio/take_audio.h"
#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/read_file.h"
#include "engine/core/settings.h"
#include "engine/score/positions.h"
#include "engine/takes/take_state.h"

namespace {

// The take number of a folder entry "TAG.NNN" or "TAG.NNN.<anything>", or -1.
int take_number_of(const char* entry, const std::string& tag) {
  // The tag must be followed directly by a dot: with tag "sonata", "sonata.012.raw" gives 12,
  // while "sonata.12.raw" and "sonata.0123" give -1.
  if (std::strncmp(entry, tag.c_str(), tag.size()) != 0 || entry[tag.size()] != '.') return -1;
  const char* digits = entry + tag.size() + 1;
  for (int i = 0; i < 3; ++i)
    if (!std::isdigit(static_cast<unsigned char>(digits[i]))) return -1;
  if (digits[3] != '\0' && digits[3] != '.') return -1;
  // Three digits give at most 999, so indexing used[MAX_TAKES] stays in range.
  return (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
}

}  // namespace

bool new_take_name() {
  if (!take.tag[0]) return false;
  // One look at the folder: a number is taken while any file of it exists,
  // whatever it is (a link included).
  bool used[MAX_TAKES] = {};
  // When the folder cannot be opened, no number counts as used and 000 is chosen.
  if (DIR* dir = ::opendir(take_folder().c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      int number = take_number_of(e->d_name, take.tag);
      if (number >= 0) used[number] = true;
    }
    ::closedir(dir);
  }
  for (int number = 0; number < MAX_TAKES; ++number) {
    if (used[number]) continue;
    char name[TAKE_TEXT + 8];
    std::snprintf(name, sizeof name, "%s.%03d", take.tag, number);
    // This is the first free number; the result is select_take's, which is false only when the
    // name does not fit.
    return select_take(name);
  }
  log_line("1000 files??? every take name from %s.000 to %s.999 is used in %s", take.tag, take.tag,
           take_folder().c_str());
  return false;
}

std::vector<std::string> files_of_take(const std::string& name) {
  std::vector<std::string> files;
  const std::string prefix = name + ".";
  if (DIR* dir = ::opendir(take_folder().c_str())) {
    while (const dirent* e = ::readdir(dir))
      if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) files.push_back(e->d_name);
    ::closedir(dir);
  }
  return files;
}

int save_aborted_take(bool live) {
  if (!new_take_name()) return 0;
  make_folders(take_folder());
  if (!write_take_audio(take_file("raw"))) return 0;
  // Only a live performance has orchestra audio to keep, written as ".ork".
  if (live && !write_take_orchestra(take_file("ork"))) return 0;
  std::string path = take_file("times");
  AtomicFile times;
  if (!times.open(path)) {
    log_line("couldn't open %s: %s", path.c_str(), times.reason());
    return 0;
  }
  std::fprintf(times.file(), "start_pos = %s\n", pos_string(take.range.start).c_str());
  std::fprintf(times.file(), "end_pos = %s\n", pos_string(take.range.end).c_str());
  // The outcome of commit decides success, so a failed write here returns 0 after the audio is
  // already saved.
  if (!times.commit()) {
    log_line("couldn't open %s: %s", path.c_str(), times.reason());
    return 0;
  }
  return 1;
}

int accomp_on_speakers_of_take() {
  // Without a ".ork" the answer is 0 whatever the ".times" says.
  if (!path_exists(take_file("ork"))) return 0;
  FILE* f = open_to_read(take_file("times").c_str(), "r");
  if (!f) return 0;
  int value = 1;  // speakers, the default, when the take does not say
  char word[512];
  // Reads word by word until the key; a key not followed by "= number" leaves the default 1.
  while (std::fscanf(f, "%511s", word) == 1) {
    if (std::strcmp(word, "accomp_on_speakers") != 0) continue;
    int v;
    if (std::fscanf(f, " = %d", &v) == 1) value = v;
    break;
  }
  std::fclose(f);
  return value;
}

// The player's setting is saved before it is overwritten, and the destructor puts it back.
HeardAsRecorded::HeardAsRecorded() : saved_(settings.accomp_on_speakers) {
  settings.accomp_on_speakers = accomp_on_speakers_of_take();
}

HeardAsRecorded::~HeardAsRecorded() { settings.accomp_on_speakers = saved_; }
