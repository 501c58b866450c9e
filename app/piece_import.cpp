/*
 * Builds a piece folder from a score file. It reads a MIDI or MusicXML file, picks the solo and
 * accompaniment parts by number or name, lays the piece out, writes its files into a hidden
 * temporary folder under the data root's scores, and reloads them as a check. With an orchestra
 * recording, each accompaniment note is placed in the audio from the note-times table and the
 * alignment, and the recording is written beside the other files. Only then is the folder renamed
 * to the tag: any old piece is moved aside first and restored if the rename, the orchestra parse
 * or the timing training fails, and FolderGuard removes whatever is not kept.
 * orchestra_import_report turns the counts gathered in MIDI_IMPORT_RESULT into lines for the user.
 */
#include "app/piece_import.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/core/stop.h"
#include "engine/orchestra/api.h"
#include "engine/prediction/timing_ops.h"
#include "engine/score/note_times.h"
#include "engine/score/piece.h"
#include "engine/score/score_model.h"
#include "engine/takes/accomp_files.h"
#include "engine/takes/take_state.h"
#include "engine/import/audio_import.h"
#include "engine/import/musicxml_file.h"
#include "engine/import/note_times.h"
#include "engine/import/piece_files.h"

namespace fs = std::filesystem;

namespace {

// Uses lstat, not stat, so a symbolic link at the path counts as existing even when it leads
// nowhere.
bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string make_temp_folder(const std::string& scores, const std::string& what,
                             const std::string& tag) {
  // A leading dot keeps a folder being written out of the piece list.
  std::string pattern = scores + "." + what + "-" + tag + "-XXXXXX";
  // mkdtemp replaces the X's in place inside pattern's buffer, so pattern becomes the created
  // folder's name. A failure stops the import before anything is written.
  if (!mkdtemp(pattern.data())) stop_program("couldn't create a folder in %s", scores.c_str());
  // mkdtemp makes it private; a piece folder is as readable as any other.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(pattern.c_str(), 0777 & ~mask);
  // The path has no trailing "/", so callers add it. Its permissions are 0777 less the process
  // umask, which is read by setting the umask and restoring it at once.
  return pattern;
}

// Removes the folder being written unless the import completes.
class FolderGuard {
 public:
  // An empty path means nothing is guarded.
  explicit FolderGuard(std::string path) : path_(std::move(path)) {}
  // Removal is recursive and its errors go into the error_code, so the destructor never throws
  // while a stop unwinds.
  ~FolderGuard() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // Not copyable, so a folder is removed by one guard only.
  FolderGuard(const FolderGuard&) = delete;
  FolderGuard& operator=(const FolderGuard&) = delete;
  // Called once the folder has been renamed into place; clearing the path makes the destructor do
  // nothing.
  void keep() { path_.clear(); }

 private:
  std::string path_;
};

// The score's own title (a MIDI file's first track name, a MusicXML
// work title), else the file's name; the other tracks' names are the
// instruments', not the piece's.
std::string default_title(const MIDI_FILE& midi, const std::string& tag) {
  // Printable means non-empty with no control byte. Bytes below 0x20 and DEL fail, while bytes
  // from 0x80 up pass, so UTF-8 names are kept.
  auto printable = [](const std::string& text) {
    bool ok = !text.empty();
    for (unsigned char c : text) ok = ok && c >= 0x20 && c != 0x7F;
    return ok;
  };
  // Only track 0 names the piece. An empty or unprintable first name falls back to the file's
  // stem, and an unprintable stem falls back to the tag.
  if (!midi.track_names.empty() && printable(midi.track_names[0])) return midi.track_names[0];
  std::string stem = fs::path(midi.path).stem().string();
  return printable(stem) ? stem : tag;
}

// The layout turns a score position into a MIDI tick, and the file's tempo map turns the tick into
// seconds. These are the seconds the alignment and the note times use.
double position_secs(const MIDI_IMPORT_RESULT& result, RAT pos) {
  return midi_tick_seconds(result.midi, position_tick(result.layout, pos));
}

// The accompaniment's notes in the MIDI file's seconds, as the alignment
// reads them.
std::vector<ORCHESTRA_NOTE> accompaniment_notes(const MIDI_IMPORT_RESULT& result) {
  std::vector<ORCHESTRA_NOTE> notes;
  // There is one queue of open note indices per MIDI pitch, so a note-off closes the earliest
  // still-sounding note of that pitch. Two overlapping Cs end in the order they started.
  std::vector<std::vector<size_t>> sounding(128);
  for (const PIECE_EVENT& e : result.layout.accomp) {
    double secs = position_secs(result, e.pos);
    int pitch = std::clamp(e.pitch, 0, 127);
    // Any status other than 0x90 is taken as a note end. One with no sounding note of its pitch is
    // dropped, and a note that never ends keeps end_secs equal to its start.
    if (e.status == 0x90) {
      sounding[pitch].push_back(notes.size());
      notes.push_back({secs, secs, pitch});
    } else if (!sounding[pitch].empty()) {
      notes[sounding[pitch].front()].end_secs = secs;
      sounding[pitch].erase(sounding[pitch].begin());
    }
  }
  return notes;
}

// "measure 3, beat 2" (beats of the bar's written time signature).
std::string measure_and_beat(const PIECE_LAYOUT& l, RAT pos) {
  char text[80];
  // Positions before the pickup's end, or a layout with fewer than two bar starts, fall back to
  // position_text.
  if (rat_cmp(pos, l.pickup) < 0 || l.starts.size() < 2) return position_text(l, pos);
  // Leaving the last start out of the search keeps m below starts.size() - 1, so a position at or
  // past the last start counts in the bar before it.
  auto after = std::upper_bound(l.starts.begin(), l.starts.end() - 1, pos,
                                [](RAT a, RAT b) { return rat_cmp(a, b) < 0; });
  size_t m = static_cast<size_t>(after - l.starts.begin()) - 1;
  RAT offset = rat_sub(pos, l.starts[m]);
  // den is the bar's written beat unit; bars beyond bar_meters count in quarters.
  int den = m < l.bar_meters.size() ? l.bar_meters[m].second : 4;
  // offset is in whole notes, so multiplying by den counts beats. For example, an offset of 1/2 in
  // 3/4 (den 4) gives 1 + 1*4/2, which is beat 3.
  double beat = 1 + static_cast<double>(offset.num) * den / offset.den;
  std::snprintf(text, sizeof text, "measure %zu, beat %g", m + 1, beat);
  return text;
}

// Builds the message for a refused alignment, naming the recording and the score; it is empty for
// ALIGNMENT_PROBLEM::none.
std::string alignment_problem_text(const MIDI_IMPORT& request, const ORCHESTRA_ALIGNMENT& a) {
  char text[512];
  const char* audio = request.orchestra_audio.c_str();
  const char* midi = request.midi_path.c_str();
  switch (a.problem) {
    case ALIGNMENT_PROBLEM::silent:
      std::snprintf(text, sizeof text, "%s: the recording is silent", audio);
      break;
    case ALIGNMENT_PROBLEM::too_short:
      std::snprintf(text, sizeof text,
                    "%s: the recording (%.1f s of sound) is much shorter than the accompaniment of %s "
                    "(%.1f s at its written tempo)",
                    audio, a.sounding_secs, midi, a.score_secs);
      break;
    case ALIGNMENT_PROBLEM::no_match:
      std::snprintf(text, sizeof text, "%s: the recording does not seem to match the accompaniment of %s",
                    audio, midi);
      break;
    case ALIGNMENT_PROBLEM::none:
      text[0] = '\0';
  }
  return text;
}

// Each accompaniment note of the loaded piece gets its place in the
// orchestra recording: the note times' line for its onset when there is
// one, else where the alignment found it, else between its neighbours.
// Without note times a recording the alignment refuses is refused; with
// them the alignment only fills in, and its refusal leaves the rest to
// the lines.
void place_orchestra_onsets(const MIDI_IMPORT& request, const std::vector<float>& audio,
                            MIDI_IMPORT_RESULT& result) {
  std::vector<NOTE_TIME> times;
  // Each line of the table pairs a score time with an audio time, and the lines go to the
  // alignment as fixed onsets it keeps.
  if (!request.orchestra_times.empty()) times = read_note_times(request.orchestra_times);
  std::vector<FIXED_ONSET> fixed;
  for (const NOTE_TIME& t : times) fixed.push_back({t.score_secs, t.audio_secs});

  // The recording's samples are taken at DEVICE_RATE, and progress is forwarded only when the
  // caller gave a callback.
  ORCHESTRA_ALIGNMENT a = align_orchestra(accompaniment_notes(result), audio.data(), audio.size(),
                                          DEVICE_RATE, fixed, [&](double done) {
                                            if (request.progress) request.progress("aligning the orchestra", done);
                                          });
  // A refused alignment stops the import when there is no table. With a table, the reason is kept
  // for the report and the alignment's onsets are dropped, so only the table's lines place notes.
  if (a.problem != ALIGNMENT_PROBLEM::none) {
    if (times.empty()) stop_program("%s", alignment_problem_text(request, a).c_str());
    result.alignment_unused = alignment_problem_text(request, a);
    a.onsets.clear();
  }
  std::vector<NOTE_TIME> found;  // the aligned onsets, as lines of a table
  // Fixed onsets are already in times, and unaligned ones carry no place, so only onsets the
  // alignment found itself are added.
  for (const ALIGNED_ONSET& o : a.onsets)
    if (o.aligned && !o.fixed) found.push_back({o.score_secs, o.audio_secs, 0});
  std::vector<NOTE_TIME> all = times;
  all.insert(all.end(), found.begin(), found.end());
  // The merged table is ordered by score time so that place_onset can work from the lines around
  // each note.
  std::sort(all.begin(), all.end(),
            [](const NOTE_TIME& x, const NOTE_TIME& y) { return x.score_secs < y.score_secs; });
  // This is reached when there is no table and the alignment found no onset of its own, leaving
  // nothing to place or interpolate from.
  if (all.empty()) stop_program("%s: no onset of the accompaniment was found", request.orchestra_audio.c_str());

  struct UNSURE {
    float sureness;
    RAT pos;
  };
  std::vector<UNSURE> unsure;
  // For each accompaniment note of the loaded score, a table line wins. Otherwise the merged table
  // places the note, which counts as aligned when place_onset reports from_file there and as
  // interpolated when it does not.
  for (int k = 0; k < score.num_accomp; ++k) {
    double secs = position_secs(result, score.accomp[k].wholerat);
    PLACED_ONSET from_table = times.empty() ? PLACED_ONSET{} : place_onset(times, secs);
    PLACED_ONSET placed = from_table.from_file ? from_table : place_onset(all, secs);
    place_accomp_note(k, static_cast<float>(placed.audio_secs), 0);
    if (from_table.from_file) {
      ++result.onsets_from_file;
    } else if (placed.from_file) {
      ++result.onsets_aligned;
      // An aligned note's sureness comes from the alignment onsets within 5 ms of its score time.
      // If more than one onset matches, the note gets more than one entry.
      for (const ALIGNED_ONSET& o : a.onsets)
        if (std::fabs(o.score_secs - secs) < 0.005) unsure.push_back({o.sureness, score.accomp[k].wholerat});
    } else {
      ++result.onsets_interpolated;
    }
  }
  result.alignment_sureness = a.sureness;
  // The sort is stable, so equally unsure places stay in score order.
  std::stable_sort(unsure.begin(), unsure.end(),
                   [](const UNSURE& x, const UNSURE& y) { return x.sureness < y.sureness; });
  // Only the five least sure places below 0.5 are reported. For example, surenesses 0.2, 0.4 and
  // 0.7 give two places.
  constexpr size_t SHOWN = 5;
  constexpr float SURE_ENOUGH = 0.5f;
  for (size_t i = 0; i < unsure.size() && i < SHOWN && unsure[i].sureness < SURE_ENOUGH; ++i)
    result.least_sure.push_back({measure_and_beat(result.layout, unsure[i].pos), unsure[i].sureness});
}

bool same_name(const std::string& a, const std::string& b) {
  // Names match when they have equal length and equal bytes after tolower, so ASCII letters match
  // in any case while other bytes must match exactly.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

int part_named(const MIDI_FILE& midi, const std::string& name) {
  // Track 0 is skipped because it names the score, not a part, as default_title reads it.
  for (size_t t = 1; t < midi.track_names.size(); ++t)
    if (same_name(midi.track_names[t], name)) return static_cast<int>(t);
  // An unknown name stops the import and lists the parts that hold notes, so the user can pick
  // one.
  stop_program("%s has no part named \"%s\"; its parts:\n%s", midi.path.c_str(), name.c_str(),
               parts_listing(midi).c_str());
}

}  // namespace

// The file's content, not its extension, decides between MusicXML and MIDI; both are read into one
// MIDI_FILE.
MIDI_FILE read_score_file(const std::string& path) {
  return looks_like_musicxml(path) ? read_musicxml_file(path) : read_midi_file(path);
}

std::vector<SCORE_PART> score_parts(const MIDI_FILE& midi) {
  std::vector<SCORE_PART> parts;
  // Each part's notes are counted by scanning every note of the file once per part.
  for (int number : midi_parts_with_notes(midi)) {
    SCORE_PART part;
    part.number = number;
    for (const MIDI_NOTE& n : midi.notes) part.notes += midi_note_part(midi, n) == number;
    // Track names are taken only in format 1 files, where a part number is a track; in format 0 a
    // number is a channel.
    if (midi.format == 1 && number < static_cast<int>(midi.track_names.size()))
      part.name = midi.track_names[number];
    auto instrument = midi.part_instruments.find(number);
    if (instrument != midi.part_instruments.end()) part.instrument = instrument->second;
    parts.push_back(part);
  }
  return parts;
}

std::string parts_listing(const MIDI_FILE& midi) {
  std::string out;
  for (const SCORE_PART& p : score_parts(midi)) {
    char line[300];
    std::snprintf(line, sizeof line, "  %s %2d  %-24s %-28s %5d notes\n", midi.format == 0 ? "channel" : "part",
                  p.number, p.name.empty() ? "(no name)" : p.name.c_str(), p.instrument.c_str(), p.notes);
    out += line;
  }
  return out;
}

std::string orchestra_import_report(const MIDI_IMPORT_RESULT& r) {
  // orchestra_secs stays 0 without an orchestra, and the report is then empty.
  if (r.orchestra_secs <= 0) return "";
  std::string out;
  char line[600];
  std::snprintf(line, sizeof line,
                "orchestra: %.2f s at 48 kHz; accompaniment onsets: %d from the note times, %d aligned, %d "
                "interpolated\n",
                r.orchestra_secs, r.onsets_from_file, r.onsets_aligned, r.onsets_interpolated);
  out += line;
  if (!r.alignment_unused.empty())
    out += "the alignment was not used (" + r.alignment_unused +
           "): the onsets without a line are interpolated\n";
  // The sureness lines appear only when some onset came from the alignment.
  if (r.onsets_aligned > 0) {
    std::snprintf(line, sizeof line, "alignment: %.0f %% sure", 100.0 * r.alignment_sureness);
    out += line;
    out += r.least_sure.empty() ? "; no place stands out as unsure\n" : "; least sure of (check these first):\n";
    for (const UNSURE_ONSET& u : r.least_sure) {
      std::snprintf(line, sizeof line, "  %s (%.0f %% sure)\n", u.place.c_str(), 100.0 * u.sureness);
      out += line;
    }
  }
  const int onsets = r.onsets_from_file + r.onsets_aligned + r.onsets_interpolated;
  // Warns when more than a tenth of the onsets were interpolated: 3 of 20 (30 > 20) warns, while 2
  // of 20 (20 > 20) does not.
  if (r.onsets_interpolated * 10 > onsets) {
    std::snprintf(line, sizeof line,
                  "warning: %d of %d accompaniment onsets were interpolated, neither given nor aligned: "
                  "the orchestra may come in early or late there\n",
                  r.onsets_interpolated, onsets);
    out += line;
  }
  if (!r.wrote_ogg) out += "no Ogg Vorbis encoder at hand: .ogg not written\n";
  out += "timing model learnt from the orchestra recording: " + r.timing_model + "\n";
  return out;
}

MIDI_IMPORT_RESULT import_midi_piece(const MIDI_IMPORT& request) {
  // The tag becomes a folder name under scores, where a leading dot would hide it the way the
  // temporary folders are hidden.
  if (!is_safe_name(request.tag) || request.tag[0] == '.')
    stop_program("\"%s\" cannot be a piece tag: use a plain name without \"/\" or a leading \".\"",
                 request.tag.c_str());
  if (request.orchestra_audio.empty() && !request.orchestra_times.empty())
    stop_program("note times need their orchestra recording (--orchestra)");
  std::string scores = data_root() + "scores/";
  std::string final_folder = scores + request.tag;
  // Checked before any reading, so a clash costs nothing. With replace, the old piece is swapped
  // out only after the new one is complete.
  if (exists(final_folder) && !request.replace)
    stop_program("a piece \"%s\" already exists in %s (replace it with --replace)",
                 request.tag.c_str(), scores.c_str());

  MIDI_IMPORT_RESULT result;
  result.midi = read_score_file(request.midi_path);
  int solo_part = request.solo_part;
  std::vector<int> accomp_parts = request.accomp_parts;
  // Names are resolved against the file just read. A solo name overrides solo_part, and
  // accompaniment names add to the numbered parts.
  if (!request.solo_part_name.empty()) solo_part = part_named(result.midi, request.solo_part_name);
  for (const std::string& name : request.accomp_part_names) accomp_parts.push_back(part_named(result.midi, name));
  result.layout = lay_out_piece(result.midi, solo_part, accomp_parts);
  result.title = request.title.empty() ? default_title(result.midi, request.tag) : request.title;
  // Only a given title can hold a line break, because default_title's printable check already
  // refuses control bytes.
  if (result.title.find('\n') != std::string::npos) stop_program("a title is one line");

  // This check runs before any folder is made, so scores leading elsewhere, for example through a
  // link, creates nothing.
  if (!stays_inside_data_root(scores))
    stop_program("%s leads out of the data root %s; pieces are not written there", scores.c_str(),
                 data_root().c_str());
  if (!make_folders(scores)) stop_program("couldn't create %s: %s", scores.c_str(), std::strerror(errno));
  std::string temp = make_temp_folder(scores, "import", request.tag);
  // From here on, every stop leaves no temporary folder behind.
  FolderGuard guard(temp);
  std::string folder = temp + "/";
  write_piece_files(result.layout, folder, request.tag, result.title, final_folder + "/");

  // A piece this importer writes must load; it is loaded before it is
  // put in place.
  if (!read_piece((folder + request.tag).c_str(), ""))
    stop_program("the piece written from %s does not load: %s", request.midi_path.c_str(),
                 score.failure);

  // The recording is read as mono floats and used for the alignment, for its length, and for the
  // .raw and .ogg files.
  if (!request.orchestra_audio.empty()) {
    if (request.progress) request.progress("reading the orchestra recording", 0);
    std::vector<float> audio = read_audio_48k_mono(request.orchestra_audio);
    place_orchestra_onsets(request, audio, result);
    // The length in seconds is the sample count divided by DEVICE_RATE.
    result.orchestra_secs = static_cast<double>(audio.size()) / DEVICE_RATE;
    // The folder is written under a hidden name; a failure names the file
    // the user will look for.
    const std::string shown = final_folder + "/" + request.tag;
    write_raw16(folder + request.tag + ".raw", audio, shown + ".raw");
    // Without an encoder the piece has only its .raw, and wrote_ogg tells the report so.
    if (ogg_encoder_at_hand()) {
      write_audio_file(folder + request.tag + ".ogg", audio, DEVICE_RATE, shown + ".ogg");
      result.wrote_ogg = true;
    }
  }

  // The old piece goes aside first and comes back if the new one cannot
  // take its place.
  std::string aside;
  // The old piece is renamed, not copied, into its own hidden folder under its tag, so it can be
  // renamed straight back.
  if (exists(final_folder)) {
    aside = make_temp_folder(scores, "replaced", request.tag);
    if (std::rename(final_folder.c_str(), (aside + "/" + request.tag).c_str()) != 0)
      stop_program("couldn't move the old piece %s aside", final_folder.c_str());
  }
  // On failure the old piece is put back before stopping, and the guard then removes the new
  // temporary folder.
  if (std::rename(temp.c_str(), final_folder.c_str()) != 0) {
    if (!aside.empty()) std::rename((aside + "/" + request.tag).c_str(), final_folder.c_str());
    stop_program("couldn't rename %s to %s", temp.c_str(), final_folder.c_str());
  }
  // The new folder is now the piece, so the guard must not remove it.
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
    // The parse is written for the default player's selection of the new tag, in the folder the
    // piece now occupies.
    if (!select_player_piece("default", request.tag) || !write_orchestra_parse()) {
      undo();
      stop_program("couldn't write the orchestra's parse in %s", final_folder.c_str());
    }
    // Stops thrown while loading or training are caught only to undo, and are then rethrown
    // unchanged.
    try {
      if (!read_piece((final_folder + "/" + request.tag).c_str(), ""))
        stop_program("the piece in %s does not load: %s", final_folder.c_str(), score.failure);
      result.timing_model = train_accompaniment().written;
    } catch (const Stop&) {
      undo();
      throw;
    }
  }
  // A guard made and destroyed in one statement removes the aside folder, and the old piece with
  // it, at once.
  if (!aside.empty()) FolderGuard drop(aside);
  log_line("imported %s as %s", request.midi_path.c_str(), final_folder.c_str());
  result.folder = final_folder + "/";
  return result;
}
