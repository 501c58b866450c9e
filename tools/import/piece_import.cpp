#include "tools/import/piece_import.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/core/stop.h"
#include "engine/prediction/timing_ops.h"
#include "engine/score/note_times.h"
#include "engine/score/piece.h"
#include "engine/score/score_model.h"
#include "engine/takes/accomp_files.h"
#include "engine/takes/take_state.h"
#include "tools/import/audio_import.h"
#include "tools/import/note_times.h"
#include "tools/import/piece_files.h"

namespace fs = std::filesystem;

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string make_temp_folder(const std::string& scores, const std::string& what,
                             const std::string& tag) {
  // A leading dot keeps a folder being written out of the piece list.
  std::string pattern = scores + "." + what + "-" + tag + "-XXXXXX";
  if (!mkdtemp(pattern.data())) stop_program("couldn't create a folder in %s", scores.c_str());
  // mkdtemp makes it private; a piece folder is as readable as any other.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(pattern.c_str(), 0777 & ~mask);
  return pattern;
}

// Removes the folder being written unless the import completes.
class FolderGuard {
 public:
  explicit FolderGuard(std::string path) : path_(std::move(path)) {}
  ~FolderGuard() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  FolderGuard(const FolderGuard&) = delete;
  FolderGuard& operator=(const FolderGuard&) = delete;
  void keep() { path_.clear(); }

 private:
  std::string path_;
};

std::string default_title(const MIDI_FILE& midi, const std::string& tag) {
  for (const std::string& name : midi.track_names) {
    bool printable = !name.empty();
    for (unsigned char c : name) printable = printable && c >= 0x20 && c != 0x7F;
    if (printable) return name;
  }
  return tag;
}

// Each accompaniment note of the loaded piece gets its place in the
// orchestra recording, from its exact time in the MIDI file.
void place_orchestra_onsets(const MIDI_IMPORT& request, MIDI_IMPORT_RESULT& result) {
  std::vector<NOTE_TIME> times = read_note_times(request.orchestra_times);
  for (int k = 0; k < score.num_accomp; ++k) {
    double secs = midi_tick_seconds(result.midi, position_tick(result.layout, score.accomp[k].wholerat));
    PLACED_ONSET placed = place_onset(times, secs);
    place_accomp_note(k, static_cast<float>(placed.audio_secs), 0);
    ++(placed.from_file ? result.onsets_from_file : result.onsets_interpolated);
  }
}

}  // namespace

MIDI_IMPORT_RESULT import_midi_piece(const MIDI_IMPORT& request) {
  if (!is_safe_name(request.tag) || request.tag[0] == '.')
    stop_program("\"%s\" cannot be a piece tag: use a plain name without \"/\" or a leading \".\"",
                 request.tag.c_str());
  if (request.orchestra_audio.empty() != request.orchestra_times.empty())
    stop_program("an orchestra recording needs its note times, and note times their recording");
  std::string scores = data_root() + "scores/";
  std::string final_folder = scores + request.tag;
  if (exists(final_folder) && !request.replace)
    stop_program("a piece \"%s\" already exists in %s (replace it with --replace)",
                 request.tag.c_str(), scores.c_str());

  MIDI_IMPORT_RESULT result;
  result.midi = read_midi_file(request.midi_path);
  result.layout = lay_out_piece(result.midi, request.solo_part, request.accomp_parts);
  result.title = request.title.empty() ? default_title(result.midi, request.tag) : request.title;
  if (result.title.find('\n') != std::string::npos) stop_program("a title is one line");

  if (!stays_inside_data_root(scores))
    stop_program("%s leads out of the data root %s; pieces are not written there", scores.c_str(),
                 data_root().c_str());
  if (!make_folders(scores)) stop_program("couldn't create %s: %s", scores.c_str(), std::strerror(errno));
  std::string temp = make_temp_folder(scores, "import", request.tag);
  FolderGuard guard(temp);
  std::string folder = temp + "/";
  write_piece_files(result.layout, folder, request.tag, result.title, final_folder + "/");

  // A piece this importer writes must load; it is loaded before it is
  // put in place.
  if (!read_piece((folder + request.tag).c_str(), ""))
    stop_program("the piece written from %s does not load: %s", request.midi_path.c_str(),
                 score.failure);

  if (!request.orchestra_audio.empty()) {
    place_orchestra_onsets(request, result);
    std::vector<float> audio = read_audio_48k_mono(request.orchestra_audio);
    result.orchestra_secs = static_cast<double>(audio.size()) / DEVICE_RATE;
    // The folder is written under a hidden name; a failure names the file
    // the user will look for.
    const std::string shown = final_folder + "/" + request.tag;
    write_raw16(folder + request.tag + ".raw", audio, shown + ".raw");
    if (ogg_encoder_at_hand()) {
      write_audio_file(folder + request.tag + ".ogg", audio, DEVICE_RATE, shown + ".ogg");
      result.wrote_ogg = true;
    }
  }

  // The old piece goes aside first and comes back if the new one cannot
  // take its place.
  std::string aside;
  if (exists(final_folder)) {
    aside = make_temp_folder(scores, "replaced", request.tag);
    if (std::rename(final_folder.c_str(), (aside + "/" + request.tag).c_str()) != 0)
      stop_program("couldn't move the old piece %s aside", final_folder.c_str());
  }
  if (std::rename(temp.c_str(), final_folder.c_str()) != 0) {
    if (!aside.empty()) std::rename((aside + "/" + request.tag).c_str(), final_folder.c_str());
    stop_program("couldn't rename %s to %s", temp.c_str(), final_folder.c_str());
  }
  guard.keep();
  // The orchestra's parse is written where the piece now lies, and the
  // piece learns its own orchestra's timing from it; should either fail,
  // the piece is taken out again and the old one put back.
  auto undo = [&] {
    std::error_code ec;
    fs::remove_all(final_folder, ec);
    if (!aside.empty()) {
      std::rename((aside + "/" + request.tag).c_str(), final_folder.c_str());
      fs::remove_all(aside, ec);
    }
  };
  if (!request.orchestra_audio.empty()) {
    if (!select_player_piece("default", request.tag) || !write_orchestra_parse()) {
      undo();
      stop_program("couldn't write the orchestra's parse in %s", final_folder.c_str());
    }
    try {
      if (!read_piece((final_folder + "/" + request.tag).c_str(), ""))
        stop_program("the piece in %s does not load: %s", final_folder.c_str(), score.failure);
      result.timing_model = train_accompaniment().written;
    } catch (const Stop&) {
      undo();
      throw;
    }
  }
  if (!aside.empty()) FolderGuard drop(aside);
  log_line("imported %s as %s", request.midi_path.c_str(), final_folder.c_str());
  result.folder = final_folder + "/";
  return result;
}
