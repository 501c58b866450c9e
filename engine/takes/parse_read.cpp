#include <cmath>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/names.h"
#include "engine/core/stop.h"
#include "engine/score/note_times.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"
#include "engine/takes/parse_files.h"
#include "engine/takes/parse_text.h"
#include "engine/takes/take_state.h"

using namespace parse_text;

namespace {

constexpr size_t FIRST_NOTE_LINE = 4;

// The two range lines; a wrong word logs "unknown format in PATH (name = WORD)".
bool read_range_lines(const std::string& path, const std::vector<std::string>& lines,
                      std::string* start, std::string* end) {
  std::string found;
  if (!header_value(lines, 0, "start_pos", start, &found)) {
    log_line("unknown format in %s (name = %s)", path.c_str(), found.c_str());
    return false;
  }
  if (!header_value(lines, 1, "end_pos", end, &found)) {
    log_line("unknown format in %s", path.c_str());
    return false;
  }
  return true;
}

bool notes_in_score(int first, int last) {
  return first >= 0 && last < score.num_solo && first <= last + 1;
}

// The shared body of the two strict readers: one line per note from the
// file's firstnote to its lastnote, names as in the score.
bool read_notes_in_order(const std::string& path, const std::vector<std::string>& lines,
                         int columns, const char* inconsistent, int* first, int* last,
                         std::vector<float>* values) {
  if (!header_number(lines, 2, "firstnote", first) || !header_number(lines, 3, "lastnote", last) ||
      !notes_in_score(*first, *last)) {
    log_line(inconsistent, path.c_str());
    return false;
  }
  values->clear();
  for (int k = *first; k <= *last; ++k) {
    size_t index = FIRST_NOTE_LINE + (k - *first);
    NoteLine note;
    if (index >= lines.size() || !note_line(lines[index], columns, &note)) {
      log_line(inconsistent, path.c_str());
      return false;
    }
    if (note.name != score.solo[k].name) {
      log_line("%s != %s", note.name.c_str(), score.solo[k].name);
      log_line(inconsistent, path.c_str());
      return false;
    }
    values->push_back(note.value);
  }
  return true;
}

// The seconds ".atm" holds for the parse just read: the alignment places an
// attack within its token, finer than ".times" keeps it, and a save must not
// round it back to the token. A note placed by hand keeps its token's time;
// a time more than half a token before its token, or at the next placed
// note's, is another parse's and is passed over.
void read_refined_onsets(const std::string& path) {
  std::vector<std::string> lines;
  if (!read_lines(path, &lines)) return;
  const PERFORMANCE_RANGE& r = take.range;
  int next = r.firstnote;
  for (const std::string& line : lines) {
    NoteLine note;
    if (!note_line(line, 2, &note)) continue;
    for (int k = next; k <= r.lastnote; ++k) {
      if (note.name != score.solo[k].name) continue;
      next = k + 1;
      const SOLO_NOTE& placed = score.solo[k];
      if (placed.frame <= 0 || placed.fixed) break;
      double until = INFINITY;
      for (int j = k + 1; j <= r.lastnote; ++j)
        if (score.solo[j].frame > 0) {
          until = frames_to_secs(score.solo[j].frame);
          break;
        }
      const double secs = note.value;
      if (secs >= frames_to_secs(placed.frame - 0.5) && secs < until)
        place_solo_note(k, placed.frame, static_cast<float>(secs_to_frames(secs)), note.value);
      break;
    }
  }
}

}  // namespace

int read_parse() {
  std::string path = take_file("times");
  std::vector<std::string> lines;
  if (!read_lines(path, &lines)) {
    log_line("bad file %s", path.c_str());
    return 0;
  }
  int columns = note_columns(path, lines);
  unfix_solo_notes();
  unplace_solo_notes();
  log_line("opening %s", path.c_str());
  std::string start_text, end_text;
  if (!read_range_lines(path, lines, &start_text, &end_text)) return 0;
  RAT start = pos_from_string(start_text.c_str());
  RAT end = pos_from_string(end_text.c_str());
  // A range the score no longer has cannot hold any of its notes.
  if (start.den <= 0 || end.den <= 0) return 0;
  set_performance_range(start, end);
  if (lines.size() <= 2) return 1;

  const PERFORMANCE_RANGE& r = take.range;
  int next = r.firstnote;  // the search resumes after the last note placed
  for (size_t i = FIRST_NOTE_LINE; i < lines.size(); ++i) {
    NoteLine note;
    if (!note_line(lines[i], columns, &note)) continue;
    for (int k = next; k <= r.lastnote; ++k) {
      if (note.name != score.solo[k].name) continue;
      set_onset(k, note.value);
      if (columns == 3) fix_solo_note(k, note.flag);
      next = k + 1;
      break;
    }
  }
  read_refined_onsets(take_file("atm"));
  return 1;
}

int read_parse_strict(const std::string& take_name, int* firstnote, int* lastnote) {
  if (!is_safe_name(take_name)) stop_program("couldn't find %s", take_name.c_str());
  std::string path = take_file_of(take_name, "times");
  std::vector<std::string> lines;
  if (!read_lines(path, &lines)) stop_program("couldn't find %s", path.c_str());
  std::string start_text, end_text, found;
  if (!header_value(lines, 0, "start_pos", &start_text, &found))
    stop_program("unknown format in %s (name = %s)", path.c_str(), found.c_str());
  if (!header_value(lines, 1, "end_pos", &end_text, &found))
    stop_program("unknown format in %s", path.c_str());
  std::vector<float> values;
  if (!read_notes_in_order(path, lines, 2,
                           "score inconsistent with parse file (2) %s --- parse again", firstnote,
                           lastnote, &values))
    return 0;
  for (int k = *firstnote; k <= *lastnote; ++k) set_onset(k, values[k - *firstnote]);
  return 1;
}

int read_parse_values(const std::string& take_name, PARSE_VALUES* out) {
  std::string path = take_file_of(take_name, "times");
  if (!is_safe_name(take_name)) {
    log_line("couldn't find %s", path.c_str());
    return 0;
  }
  return read_parse_values_at(path, out);
}

int read_parse_values_at(const std::string& path, PARSE_VALUES* out) {
  std::vector<std::string> lines;
  if (!read_lines(path, &lines)) {
    log_line("couldn't find %s", path.c_str());
    return 0;
  }
  int columns = note_columns(path, lines);
  std::string start_text, end_text;
  if (!read_range_lines(path, lines, &start_text, &end_text)) return 0;
  return read_notes_in_order(path, lines, columns,
                             "score inconsistent with parse file (1) %s --- parse again",
                             &out->firstnote, &out->lastnote, &out->frames)
             ? 1
             : 0;
}

int read_parse_by_position(const std::string& take_name, PARSE_VALUES* out) {
  std::string path = take_file_of(take_name, "times");
  std::vector<std::string> lines;
  if (!is_safe_name(take_name) || !read_lines(path, &lines)) {
    log_line("couldn't find %s", path.c_str());
    return 0;
  }
  struct Placed {
    RAT position;
    float value;
  };
  std::vector<Placed> placed;
  for (size_t i = FIRST_NOTE_LINE; i < lines.size(); ++i) {
    NoteLine note;
    if (!note_line(lines[i], 2, &note) || note.name.rfind("solo_", 0) != 0) break;
    RAT position = pos_from_string(note.name.c_str() + 5);
    if (position.den <= 0) continue;  // a position this score does not have
    placed.push_back({position, note.value});
  }
  out->firstnote = 0;
  out->lastnote = -1;
  out->frames.clear();
  if (placed.empty()) return 1;

  int first = 0;
  while (first < score.num_solo && rat_cmp(score.solo[first].wholerat, placed.front().position) < 0)
    ++first;
  int last = score.num_solo - 1;
  while (last >= 0 && rat_cmp(score.solo[last].wholerat, placed.back().position) > 0) --last;
  if (last < first) return 1;
  out->firstnote = first;
  out->lastnote = last;
  out->frames.assign(last - first + 1, -1.0f);
  // Lines come in score order; each goes to the note at exactly its
  // position, and lines that fall between notes are passed over.
  int k = first;
  for (const Placed& p : placed) {
    while (k <= last && rat_cmp(score.solo[k].wholerat, p.position) < 0) ++k;
    if (k > last) break;
    if (rat_cmp(score.solo[k].wholerat, p.position) == 0) out->frames[k - first] = p.value;
  }
  return 1;
}

