/*
 * Builds a new take from a recording. It checks the request's names and option pairings, selects
 * the player and piece, loads the score, and reads the audio. It then writes the take's files
 * under a fresh take name. TakeFiles records each path as it is written and removes them all if it
 * goes out of scope before keep(). The recording mark is set first and cleared only after every
 * file exists. The truth and ideal tables are written from the global score's solo and
 * accompaniment notes, one line per name.
 */
#include "engine/import/take_import.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/audio/take_audio.h"
#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/core/stop.h"
#include "engine/measure/ideal_times.h"
#include "engine/measure/true_onsets.h"
#include "engine/score/piece.h"
#include "engine/score/score_model.h"
#include "engine/takes/accomp_files.h"
#include "engine/takes/take_files.h"
#include "engine/takes/take_recovery.h"
#include "engine/takes/take_state.h"
#include "engine/import/audio_import.h"

namespace {

// Removes the files written so far unless the take completes.
class TakeFiles {
 public:
  // Runs whenever import_take's scope ends before keep(). The result of std::remove is ignored, so
  // a listed path that was never created is passed over.
  ~TakeFiles() {
    if (done_) return;
    for (const std::string& p : paths_) std::remove(p.c_str());
  }
  // Returns a reference to the stored copy so a writer can take it directly, as in
  // write_raw16(files.add(...)). The reference is good only until the next add, because
  // emplace_back may reallocate.
  const std::string& add(std::string path) { return paths_.emplace_back(std::move(path)); }
  void keep() { done_ = true; }

 private:
  std::vector<std::string> paths_;
  bool done_ = false;
};

// True when at least one of the note's sounding pitches is attacked. A note made only of held
// pitches gets no truth line and does not count in sounding_notes.
bool starts_a_pitch(const SOLO_NOTE& note) {
  for (int i = 0; i < note.sounding.num; ++i)
    if (note.sounding.attacked[i]) return true;
  return false;
}

// The true onsets as "name<TAB>seconds", one line per solo note that has one.
void write_truth(const TAKE_IMPORT& request, const std::string& path, TAKE_IMPORT_RESULT& r) {
  const TRUE_ONSETS truth = read_true_onsets(request.truth, request.truth_column);
  AtomicFile out;
  if (!out.open(path)) stop_program("couldn't open %s", path.c_str());
  for (int k = 0; k < score.num_solo; ++k) {
    const auto onset = truth.find(score.solo[k].name);
    // A solo note is skipped when it starts no pitch or the table has no onset for its name. Each
    // line written adds one to truth_notes, so truth_notes can end below sounding_notes.
    if (!starts_a_pitch(score.solo[k]) || onset == truth.end()) continue;
    std::fprintf(out.file(), "%s\t%6.3f\n", score.solo[k].name, onset->second);
    ++r.truth_notes;
  }
  if (!out.commit()) stop_program("couldn't write %s", path.c_str());
}

// The orchestra's note times carried onto the take by the map between the
// two soloists' true onsets.
void write_ideal(const TAKE_IMPORT& request, const std::string& path, TAKE_IMPORT_RESULT& r) {
  // Checked first, so a piece without orchestra note times stops before either onset table is
  // read.
  if (!read_orchestra_parse(piece_path()))
    stop_program("the piece has no orchestra note times (%s.times) to move onto the take", piece_path().c_str());
  const TRUE_ONSETS ideal = ideal_accompaniment(read_true_onsets(request.original, request.original_column),
                                                read_true_onsets(request.truth, request.truth_column));
  if (ideal.empty()) stop_program("%s and %s share no solo note", request.original.c_str(), request.truth.c_str());
  AtomicFile out;
  if (!out.open(path)) stop_program("couldn't open %s", path.c_str());
  // Every accompaniment note in the score gets a line, looked up by name in the mapped table, so a
  // finished loop leaves ideal_notes equal to score.num_accomp.
  for (int a = 0; a < score.num_accomp; ++a) {
    std::fprintf(out.file(), "%s\t%6.3f\n", score.accomp[a].name, ideal.at(score.accomp[a].name));
    ++r.ideal_notes;
  }
  if (!out.commit()) stop_program("couldn't write %s", path.c_str());
}

}  // namespace

TAKE_IMPORT_RESULT import_take(const TAKE_IMPORT& request) {
  if (!is_safe_name(request.piece))
    stop_program("\"%s\" is not a piece tag", request.piece.c_str());
  if (!is_player_name(request.player))
    stop_program("\"%s\" %s", request.player.c_str(), PLAYER_NAME_RULE);
  // The option pairs are checked before anything is selected or written. A column needs its table,
  // and an original needs the truth table, because the ideal times map the original soloist's
  // onsets onto the take's.
  if (request.truth.empty() && !request.truth_column.empty())
    stop_program("a truth column needs its table");
  if (!request.original.empty() && request.truth.empty())
    stop_program("the original's onsets need the take's own (a truth table) to make its ideal accompaniment");
  if (request.original.empty() && !request.original_column.empty())
    stop_program("an original column needs its table");
  if (!select_player_piece(request.player, request.piece))
    stop_program("\"%s\" or \"%s\" is too long a name", request.player.c_str(),
                 request.piece.c_str());
  std::string player_folder = take_folder();
  if (!read_piece(piece_path().c_str(), player_folder.c_str()))
    stop_program("Couldn't read score %s: %s", piece_path().c_str(), score.failure);

  // The audio is read before the folder checks, so an unreadable recording stops before any folder
  // is created.
  std::vector<float> samples = read_audio_48k_mono(request.audio);
  if (!stays_inside_data_root(player_folder))
    stop_program("%s leads out of the data root %s; takes are not written there",
                 player_folder.c_str(), data_root().c_str());
  if (!make_folders(player_folder)) stop_program("couldn't create %s", player_folder.c_str());
  // new_take_name sets take.name, which take_file and the result use from here on.
  if (!new_take_name()) stop_program("no free take name in %s", player_folder.c_str());

  TAKE_IMPORT_RESULT r;
  r.name = take.name;
  r.folder = player_folder;
  // The duration is the sample count divided by DEVICE_RATE.
  r.secs = static_cast<double>(samples.size()) / DEVICE_RATE;
  for (int k = 0; k < score.num_solo; ++k) r.sounding_notes += starts_a_pitch(score.solo[k]);

  TakeFiles files;
  // Marked until whole: an import cut off is found at the next start.
  if (!mark_take_recording(false)) stop_program("couldn't start take %s", take.name);
  // The mark is registered right after it is made, so a later failure removes it along with the
  // rest.
  files.add(take_file(RECORDING_MARK));
  write_raw16(files.add(take_file("48k")), samples);
  if (!request.truth.empty()) write_truth(request, files.add(take_file("truth")), r);
  if (!request.original.empty()) write_ideal(request, files.add(take_file("ideal")), r);
  // The 8 kHz conversion reads back the ".48k" just written, not the samples in memory. A negative
  // frame count is its failure.
  r.frames = convert_48k_to_8k(take_file("48k"));
  if (r.frames < 0) stop_program("couldn't read back %s", take_file("48k").c_str());
  if (!write_take_audio(files.add(take_file("raw"))))
    stop_program("couldn't write %s", take_file("raw").c_str());
  // keep() comes only after every file is written, and unmarking follows it, so a take is never
  // unmarked while incomplete.
  files.keep();
  unmark_take_recording();
  log_line("imported %s as take %s", request.audio.c_str(), take.name);
  return r;
}
