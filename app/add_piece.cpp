/*
 * Backs the window's Add Piece dialog. read_score_choice turns a score file into its parts and a
 * title, or into a failure message. proposed_tag derives a folder name not yet used under the data
 * root's scores folder. add_piece_refusal checks a filled request before any work starts.
 * add_piece_job runs import_midi_piece on a copy of the request whose progress callback writes
 * into the caller's atomic. Stop exceptions from the import, the score reader and the note-times
 * reader are caught and turned into messages.
 */
#include "app/add_piece.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/core/stop.h"
#include "engine/import/note_times.h"

namespace {

// lstat does not follow links, so a symbolic link in the tag's place counts as taken.
bool piece_folder_exists(const std::string& tag) {
  struct stat st;
  return ::lstat((data_root() + "scores/" + tag).c_str(), &st) == 0;
}

// The steps the import reports, as shares of the whole job: the alignment
// is most of it.
float overall_progress(const std::string& step, double done) {
  // Only the alignment step moves the bar, from 0.05 to 0.90 as done goes from 0 to 1 (done 0.5
  // gives 0.475); any other step shows 0.02, and the job itself sets 1 at the end.
  if (step == "aligning the orchestra") return static_cast<float>(0.05 + 0.85 * done);
  return 0.02f;
}

}  // namespace

SCORE_CHOICE read_score_choice(const std::string& path) {
  SCORE_CHOICE choice;
  try {
    MIDI_FILE score = read_score_file(path);
    choice.parts = score_parts(score);
    if (!score.track_names.empty()) choice.title = score.track_names[0];
    // An empty first track name falls back to the file's stem: "/x/Sonata.mid" gives "Sonata".
    if (choice.title.empty()) choice.title = std::filesystem::path(path).stem().string();
    if (choice.parts.empty()) choice.failure = path + " holds no notes";
  } catch (const Stop& stop) {
    choice.failure = stop.what();
  }
  return choice;
}

std::string proposed_tag(const std::string& score_path) {
  std::string stem = std::filesystem::path(score_path).stem().string();
  std::string tag;
  // Runs of other characters collapse to one '-', and leading ones are dropped while tag is still
  // empty: "  Bach (BWV 1041).mid" gives "Bach-BWV-1041" once the trailing '-' is stripped below.
  for (unsigned char c : stem) {
    const bool plain = std::isalnum(c) || c == '-' || c == '_';
    if (plain) tag += static_cast<char>(c);
    else if (!tag.empty() && tag.back() != '-') tag += '-';
  }
  while (!tag.empty() && tag.back() == '-') tag.pop_back();
  if (tag.empty()) tag = "piece";
  if (!piece_folder_exists(tag)) return tag;
  // The loop has no bound: it ends at the first numbered name with no folder, "piece-2", then
  // "piece-3" and so on.
  for (int n = 2;; ++n) {
    const std::string numbered = tag + "-" + std::to_string(n);
    if (!piece_folder_exists(numbered)) return numbered;
  }
}

std::string add_piece_refusal(const MIDI_IMPORT& request) {
  // Checks run in a fixed order and only the first refusal is returned; the solo part may be given
  // by index or, with a negative index, by name.
  if (request.midi_path.empty()) return NO_SCORE_FILE;
  if (request.solo_part < 0 && request.solo_part_name.empty()) return NO_SOLO_PART;
  // A tag beginning with '.' is refused on top of is_safe_name.
  if (request.tag.empty() || !is_safe_name(request.tag) || request.tag[0] == '.') return TAG_NOT_PLAIN;
  if (request.orchestra_audio.empty()) return NO_ORCHESTRA;
  if (!request.replace && piece_folder_exists(request.tag))
    return "A piece \"" + request.tag + "\" is already installed: choose another tag";
  // The note-times table is optional; when given it is read in full here, so an empty or
  // unreadable table refuses the request before the long import begins.
  if (!request.orchestra_times.empty()) {
    try {
      if (read_note_times(request.orchestra_times).empty()) return request.orchestra_times + " holds no note times";
    } catch (const Stop& stop) {
      return stop.what();
    }
  }
  return "";
}

int add_piece_job(const MIDI_IMPORT& asked, std::atomic<float>* progress, ADD_PIECE_OUTCOME* outcome) {
  *outcome = ADD_PIECE_OUTCOME{};
  *progress = 0;
  // The request is copied so the caller's own progress callback is left untouched; the lambda
  // captures the atomic pointer, which is why the atomic must outlive the job.
  MIDI_IMPORT request = asked;
  request.progress = [progress](const std::string& step, double done) { *progress = overall_progress(step, done); };
  try {
    MIDI_IMPORT_RESULT result = import_midi_piece(request);
    outcome->tag = request.tag;
    outcome->title = result.title;
    char line[300];
    // With a long title or tag, snprintf truncates at 299 characters rather than overflowing; the
    // orchestra's report is appended after this line.
    std::snprintf(line, sizeof line, "\"%s\" added as %s: %d solo notes, %d accompaniment notes, %zu measures\n",
                  result.title.c_str(), request.tag.c_str(), result.layout.num_solo_notes,
                  result.layout.num_accomp_notes, result.layout.bars.size());
    outcome->report = line + orchestra_import_report(result);
    *progress = 1;
    return 1;
  } catch (const Stop& stop) {
    outcome->failure = stop.what();
    // The failure goes both to the outcome for the window and to the log with the score's path.
    log_line("couldn't add %s: %s", request.midi_path.c_str(), stop.what());
    return 0;
  }
}
