#include "engine/takes/take_recovery.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/audio/audio_format.h"
#include "engine/audio/audio_state.h"
#include "engine/audio/take_audio.h"
#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/core/read_file.h"
#include "engine/core/stop.h"
#include "engine/score/positions.h"
#include "engine/takes/take_files.h"
#include "engine/takes/take_state.h"

namespace {

// The range lines a take stopped early keeps as its ".times".
std::string range_lines() {
  return std::string("start_pos = ") + pos_string(take.range.start).c_str() + "\nend_pos = " +
         pos_string(take.range.end).c_str() + "\n";
}

int64_t size_of(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
}

// The folder's entries, "." and ".." left out.
std::vector<std::string> entries_of(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(dir))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        names.push_back(e->d_name);
    ::closedir(dir);
  }
  return names;
}

bool is_real_folder(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Every (player, piece) folder of the data root holding a recording mark,
// with the marked take names. Links are not followed: a folder reached
// through one is not the data root's.
struct MARKED {
  std::string player, tag;
  std::vector<std::string> names;
};
std::vector<MARKED> marked_takes() {
  std::vector<MARKED> found;
  const std::string audio_folder = data_root() + "audio/";
  const std::string mark = std::string(".") + RECORDING_MARK;
  for (const std::string& player : entries_of(audio_folder)) {
    if (!is_player_name(player) || !is_real_folder(audio_folder + player)) continue;
    for (const std::string& tag : entries_of(audio_folder + player)) {
      const std::string folder = audio_folder + player + "/" + tag + "/";
      if (!is_safe_name(tag) || !is_real_folder(folder)) continue;
      MARKED m;
      m.player = player;
      m.tag = tag;
      for (const std::string& entry : entries_of(folder))
        if (entry.ends_with(mark)) m.names.push_back(entry.substr(0, entry.size() - mark.size()));
      if (!m.names.empty()) found.push_back(m);
    }
  }
  return found;
}

// Shortens a file to `bytes` (nothing when it is shorter or absent).
bool cut_to(const std::string& path, int64_t bytes) {
  int64_t size = size_of(path);
  if (size <= bytes) return true;
  return ::truncate(path.c_str(), bytes) == 0;
}

bool write_text_file(const std::string& path, const std::string& text) {
  AtomicFile out;
  if (!out.open(path)) return false;
  std::fputs(text.c_str(), out.file());
  return out.commit();
}

// The mark's text: the range lines, as the process that recorded the take
// (with its piece loaded) wrote them.
std::string text_of(const std::string& path) {
  std::string text;
  if (FILE* f = open_to_read(path.c_str(), "r")) {
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, f)) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

// Frames both 48 kHz files hold whole; a missing ".48o" does not count.
int whole_frames_on_disk() {
  int64_t solo = size_of(take_file("48k"));
  if (solo < 0) return 0;
  int64_t frames = solo / FRAME_BYTES_48K;
  int64_t orchestra = size_of(take_file("48o"));
  if (orchestra >= 0) frames = std::min(frames, orchestra / FRAME_BYTES_48K);
  return static_cast<int>(std::min<int64_t>(frames, RECORDING_FRAMES));
}

// From the current take's ".48k"/".48o" and the recording buffer (solo
// already filled for `frames`): the 8 kHz files, the range, the note; the
// mark last. False with `failure` set when a file could not be written.
bool complete_recovered_take(int frames, bool orchestra_in_buffer, const std::string& range,
                             const std::string& reason, std::string* failure) {
  auto fail = [&](const std::string& path) {
    *failure = "couldn't write " + path + ": " + std::strerror(errno);
    log_line("%s", failure->c_str());
    return false;
  };
  if (!cut_to(take_file("48k"), int64_t{frames} * FRAME_BYTES_48K)) return fail(take_file("48k"));
  if (!cut_to(take_file("48o"), int64_t{frames} * FRAME_BYTES_48K)) return fail(take_file("48o"));
  set_recording_length(frames);
  if (!write_take_audio(take_file("raw"))) return fail(take_file("raw"));
  if (!orchestra_in_buffer && size_of(take_file("48o")) >= 0)
    orchestra_in_buffer = reduce_48o_to_8k(take_file("48o"), frames) >= 0;
  if (orchestra_in_buffer && !write_take_orchestra(take_file("ork"))) return fail(take_file("ork"));
  if (!range.empty() && size_of(take_file("times")) < 0 &&
      !write_text_file(take_file("times"), range))
    return fail(take_file("times"));
  if (!write_text_file(take_file(RECOVERED_NOTE), reason + "\n"))
    return fail(take_file(RECOVERED_NOTE));
  if (::unlink(take_file(RECORDING_MARK).c_str()) != 0 && errno != ENOENT)
    return fail(take_file(RECORDING_MARK));
  return true;
}

void remove_take_files(const std::string& name) {
  for (const std::string& file : files_of_take(name)) ::unlink((take_folder() + file).c_str());
}

TAKE_RECOVERY recover_one(const std::string& name) {
  TAKE_RECOVERY r;
  r.player = take.player;
  r.tag = take.tag;
  r.name = name;
  select_take(name);
  const std::string range = text_of(take_file(RECORDING_MARK));
  // Whatever was being written whole at the cut is not part of the take.
  for (const std::string& file : files_of_take(name))
    if (file.find(".tmp-") != std::string::npos) ::unlink((take_folder() + file).c_str());

  int64_t raw = size_of(take_file("raw"));
  if (raw >= 0) {
    // Cut off after its 8 kHz files were written (while it was aligned):
    // they are whole (each is written whole or not at all).
    r.secs = frames_to_secs(static_cast<int>(raw / FRAME_BYTES_8K));
    char reason[160];
    std::snprintf(reason, sizeof reason, "cut off while it was finished; %.2f s kept", r.secs);
    const bool ok = (range.empty() || size_of(take_file("times")) >= 0 ||
                     write_text_file(take_file("times"), range)) &&
                    write_text_file(take_file(RECOVERED_NOTE), std::string(reason) + "\n") &&
                    ::unlink(take_file(RECORDING_MARK).c_str()) == 0;
    if (!ok) r.failure = "couldn't finish take " + name + ": " + std::strerror(errno);
    return r;
  }
  const int frames = whole_frames_on_disk();
  if (frames <= 0) {
    remove_take_files(name);
    r.removed = true;
    log_line("take %s was cut off before any audio was written; removed", name.c_str());
    return r;
  }
  try {
    // The 8 kHz soloist as the recording made it, from the kept audio.
    if (!cut_to(take_file("48k"), int64_t{frames} * FRAME_BYTES_48K) ||
        convert_48k_to_8k(take_file("48k")) < frames) {
      r.failure = "couldn't read " + take_file("48k");
      return r;
    }
  } catch (const Stop& stop) {
    r.failure = stop.what();
    return r;
  }
  r.secs = frames_to_secs(frames);
  char reason[160];
  std::snprintf(reason, sizeof reason, "cut off after %.2f s", r.secs);
  if (complete_recovered_take(frames, false, range, reason, &r.failure))
    log_line("take %s was cut off after %.2f s; recovered", name.c_str(), r.secs);
  return r;
}

}  // namespace

bool mark_take_recording(bool with_range) {
  const std::string path = take_file(RECORDING_MARK);
  FILE* f = create_new_file(path);
  if (!f) {
    log_line("couldn't create %s: %s", path.c_str(), std::strerror(errno));
    return false;
  }
  // The range goes to the disk before any audio: a cut-off take keeps it.
  std::string text = with_range ? range_lines() : "";
  bool ok = std::fputs(text.c_str(), f) >= 0 && std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    log_line("couldn't write %s: %s", path.c_str(), std::strerror(errno));
    ::unlink(path.c_str());
  }
  return ok;
}

bool unmark_take_recording() {
  return ::unlink(take_file(RECORDING_MARK).c_str()) == 0 || errno == ENOENT;
}

void discard_take() {
  if (take.name[0]) remove_take_files(take.name);
}

bool cut_off_takes_pending() { return !marked_takes().empty(); }

std::vector<TAKE_RECOVERY> recover_cut_off_takes() {
  std::vector<TAKE_RECOVERY> done;
  const std::vector<MARKED> marked = marked_takes();
  if (marked.empty()) return done;
  const TAKE kept = take;
  const int32_t kept_frames = audio.recording.frames;
  for (const MARKED& m : marked) {
    if (!select_player_piece(m.player, m.tag)) continue;
    if (!stays_inside_data_root(take_folder())) continue;
    for (const std::string& name : m.names)
      if (is_safe_name(name)) done.push_back(recover_one(name));
  }
  take = kept;
  set_recording_length(kept_frames);
  return done;
}

int keep_take_as_recovered(int frames, const std::string& reason) {
  const int on_disk = whole_frames_on_disk();
  // Without 48 kHz files (the 8 kHz setting) the recording holds it all.
  if (size_of(take_file("48k")) >= 0 && on_disk < frames) {
    frames = on_disk;
    // Its parse places notes past the kept audio: the range alone stays,
    // and the take is aligned again when asked.
    ::unlink(take_file("times").c_str());
    ::unlink(take_file("atm").c_str());
  }
  frames = std::max(frames, 0);
  std::string failure;
  char text[200];
  std::snprintf(text, sizeof text, "%s; %.2f s kept", reason.c_str(), frames_to_secs(frames));
  if (!complete_recovered_take(frames, true, range_lines(), text, &failure)) return -1;
  return frames;
}

std::string recovered_note(const std::string& name) {
  FILE* f = open_to_read(take_file_of(name, RECOVERED_NOTE).c_str(), "r");
  if (!f) return "";
  char line[256] = {};
  if (!std::fgets(line, sizeof line, f)) line[0] = '\0';
  std::fclose(f);
  line[std::strcspn(line, "\n")] = '\0';
  return line[0] ? line : "recovered";
}

std::string take_in_recording_message(const std::string& name) {
  return "take " + name +
         " is being recorded, or was cut off and is recovered when a command that writes starts";
}

std::string recovery_report(const std::vector<TAKE_RECOVERY>& done) {
  std::string text;
  char line[600];
  for (const TAKE_RECOVERY& r : done) {
    if (r.removed)
      std::snprintf(line, sizeof line, "removed take %s of %s: it was cut off before any audio was written\n",
                    r.name.c_str(), r.player.c_str());
    else if (!r.failure.empty())
      std::snprintf(line, sizeof line, "take %s of %s was cut off and is not recovered yet: %s\n",
                    r.name.c_str(), r.player.c_str(), r.failure.c_str());
    else
      std::snprintf(line, sizeof line, "recovered take %s of %s: %.2f s kept, listed as recovered\n",
                    r.name.c_str(), r.player.c_str(), r.secs);
    text += line;
  }
  return text;
}
