/*
 * Reads and writes the accompaniment's timing files: a take's played times, and the piece's
 * orchestra parse. Every writer hands a body function to write_whole, which gives it an
 * AtomicFile's stream and then commits. Every reader loads all lines with parse_text::read_lines
 * and passes them to apply_by_name. That function turns note names into accompaniment note indices
 * in score order and calls a lambda to store each value. ".times" holds analysis frames and ".atm"
 * holds seconds. Readers of ".times" skip its four header lines and convert frames back with
 * frames_to_secs.
 */
#include "engine/takes/accomp_files.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/audio/audio_format.h"
#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/score/note_times.h"
#include "engine/score/score_model.h"
#include "engine/takes/parse_text.h"
#include "engine/takes/take_state.h"

namespace {

// Applies each "name value [flag]" line to the index of the accompaniment
// note of that name, searching forward from the last one found; others are
// skipped.
template <typename Apply>
void apply_by_name(const std::vector<std::string>& lines, size_t first_line, Apply apply) {
  // The search resumes after the last match, so names must come in score order. For lines "B", "A"
  // against notes A, B: B matches index 1, then A is searched from 2 and skipped.
  int next = 0;
  for (size_t i = first_line; i < lines.size(); ++i) {
    parse_text::NoteLine note;
    // Three columns, so a flag is read when the line has one.
    if (!parse_text::note_line(lines[i], 3, &note)) continue;
    for (int k = next; k < score.num_accomp; ++k) {
      if (note.name != score.accomp[k].name) continue;
      apply(k, note);
      next = k + 1;
      break;
    }
  }
}

bool write_whole(const std::string& path, void (*body)(FILE*)) {
  AtomicFile out;
  // A failed open logs and skips the body. A failed commit logs the same message after the body
  // ran.
  if (!out.open(path)) {
    log_line("couldn't open %s: %s", path.c_str(), out.reason());
    return false;
  }
  body(out.file());
  if (!out.commit()) {
    log_line("couldn't open %s: %s", path.c_str(), out.reason());
    return false;
  }
  return true;
}

}  // namespace

int write_accomp_times() {
  // With no take name there is no file to write.
  if (!take.name[0]) {
    log_line("no take to write accompaniment times for");
    return 0;
  }
  make_folders(take_folder());
  // Only notes within the take's range, both ends included, are written. The lambda captures
  // nothing, so it converts to write_whole's function pointer.
  return write_whole(take_file("acc"), [](FILE* f) {
    const PERFORMANCE_RANGE& r = take.range;
    for (int k = 0; k < score.num_accomp; ++k) {
      const ACCOMP_NOTE& a = score.accomp[k];
      if (rat_cmp(a.wholerat, r.start) < 0 || rat_cmp(a.wholerat, r.end) > 0) continue;
      std::fprintf(f, "%s\t%f\n", a.name, a.played_time);
    }
  });
}

int read_accomp_times(int* first_named, int* last_named) {
  std::string path = take_file("acc");
  std::vector<std::string> lines;
  if (!parse_text::read_lines(path, &lines)) {
    log_line("couldn't find %s", path.c_str());
    return 0;
  }
  // -1 and -2 mean none named, so last - first + 1 counts zero notes.
  int first = -1, last = -2;
  apply_by_name(lines, 0, [&](int k, const parse_text::NoteLine& n) {
    record_played_time(k, n.value);
    if (first < 0) first = k;
    last = k;
  });
  if (first_named) *first_named = first;
  if (last_named) *last_named = last;
  return 1;
}

int write_orchestra_parse() {
  std::string stem = piece_path();
  bool ok = write_whole(stem + ".times", [](FILE* f) {
    std::fprintf(f, "start_pos = unknown\nend_pos = unknown\n");
    std::fprintf(f, "firstnote = %d\nlastnote = %d\n", 0, score.num_accomp - 1);
    for (int k = 0; k < score.num_accomp; ++k) {
      const ACCOMP_NOTE& a = score.accomp[k];
      double frames = a.orchestra_time * static_cast<double>(ANALYSIS_RATE) / FRAME_SAMPLES;
      std::fprintf(f, "%s\t%f\t%d\n", a.name, frames, a.orchestra_flag);
    }
  });
  // ".atm" is written only if ".times" succeeded.
  ok = ok && write_whole(stem + ".atm", [](FILE* f) {
    for (int k = 0; k < score.num_accomp; ++k)
      std::fprintf(f, "%s\t%6.3f\n", score.accomp[k].name, score.accomp[k].orchestra_time);
  });
  return ok ? 1 : 0;
}

int read_orchestra_times(const std::string& piece_path, std::vector<float>* secs) {
  std::vector<std::string> lines;
  if (!parse_text::read_lines(piece_path + ".times", &lines)) return 0;
  secs->assign(static_cast<size_t>(score.num_accomp), -1.0f);
  apply_by_name(lines, 4, [secs](int k, const parse_text::NoteLine& n) {
    (*secs)[static_cast<size_t>(k)] = static_cast<float>(frames_to_secs(n.value));
  });
  return 1;
}

int read_orchestra_parse(const std::string& piece_path) {
  const std::string path = piece_path + ".times";
  std::vector<std::string> lines;
  if (!parse_text::read_lines(path, &lines)) {
    log_line("couldn't find %s", path.c_str());
    return 0;
  }
  apply_by_name(lines, 4, [](int k, const parse_text::NoteLine& n) {
    place_accomp_note(k, static_cast<float>(frames_to_secs(n.value)), n.flag);
  });
  return 1;
}
