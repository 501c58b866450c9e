/*
 * Serves the choose-range step: it maps printed measure numbers and repeat passes onto the score's
 * measure indices, lists the onsets a measure offers, checks a start against an end, and keeps the
 * named-range history. read_range_history gathers the piece's and the player's text files, falling
 * back to the binary file; add_range and write_range_history update the player's part, and
 * choose_range runs them after setting the performance range. The file paths depend on the current
 * take's folder and tag.
 */
#include "app/range_choice.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "app/players.h"
#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/read_file.h"
#include "engine/core/stop.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"
#include "engine/takes/take_state.h"

namespace {

// The measure indices (1 ... num_measures) printed `number`, in score order.
std::vector<int> occurrences(int number) {
  // Pass k of a measure is its k-th entry here: a printed number the score lists twice appears
  // twice.
  std::vector<int> found;
  for (int m = 1; m <= score.num_measures; ++m)
    if (score.measure[m].number == number) found.push_back(m);
  return found;
}

bool valid_position(RAT r) { return !rat_is_invalid(r) && r.den > 0; }

// A name on one line without the tab that ends it in the file.
std::string plain_name(std::string name) {
  for (char& c : name)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return name;
}

void read_text_history(const std::string& path, bool from_piece, RANGE_HISTORY* history) {
  std::istringstream in = text_stream(path);
  std::string line;
  // The MAX_RANGES limit counts entries already in the history, so the player's file gets only the
  // room the piece's file leaves.
  while (std::getline(in, line) && history->entries.size() < MAX_RANGES) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      if (!line.empty()) log_line("no range in \"%s\" of %s", line.c_str(), path.c_str());
      continue;
    }
    // The name is everything before the first tab; after it, blank-separated tokens give start and
    // end, extra ones ignored, and a missing end leaves an empty string that valid_position must
    // still accept.
    std::istringstream positions(line.substr(tab + 1));
    std::string start, end;
    positions >> start >> end;
    RANGE_ENTRY e{line.substr(0, tab), pos_from_string(start.c_str()), pos_from_string(end.c_str()),
                  from_piece};
    if (!valid_position(e.start) || !valid_position(e.end)) {
      log_line("no range in \"%s\" of %s", line.c_str(), path.c_str());
      continue;
    }
    history->entries.push_back(e);
  }
}

// Assembles the value byte by byte, so the host's byte order does not matter: bytes 1 0 0 0 give
// 1.
int32_t little_endian(const unsigned char* b) {
  return static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                              uint32_t{b[3]} << 24);
}

// A count, then 30 records of 120 bytes: start and end as numerator and
// denominator, a name of 100 bytes, a flag for a range of the piece's. The
// flag is not kept: once the history is written, the text file is the only
// place left for those ranges too.
void read_binary_history(const std::string& path, RANGE_HISTORY* history) {
  std::istringstream in = text_stream(path);
  unsigned char head[4];
  if (!in.read(reinterpret_cast<char*>(head), 4)) return;
  // A negative count reads nothing; one above MAX_RANGES reads only the first 30 records.
  const int count = std::clamp(little_endian(head), 0, MAX_RANGES);
  for (int i = 0; i < count; ++i) {
    unsigned char record[120];
    if (!in.read(reinterpret_cast<char*>(record), sizeof record)) break;
    const int32_t sn = little_endian(record), sd = little_endian(record + 4);
    const int32_t en = little_endian(record + 8), ed = little_endian(record + 12);
    // A record with a non-positive denominator is skipped but still counts towards the count.
    if (sd <= 0 || ed <= 0) continue;
    RANGE_ENTRY e;
    // The name stops at its first zero byte or after 100 bytes; the trailing flag is not read, so
    // from_piece stays false and these ranges are later written to the player's file.
    e.name.assign(reinterpret_cast<const char*>(record + 16),
                  strnlen(reinterpret_cast<const char*>(record + 16), 100));
    e.start = rat_make(sn, sd);
    e.end = rat_make(en, ed);
    history->entries.push_back(e);
  }
}

bool exists(const std::string& path) { return path_exists(path); }

}  // namespace

int measure_passes(int number) { return static_cast<int>(occurrences(number).size()); }

int last_measure_number() {
  int last = 0;
  for (int m = 1; m <= score.num_measures; ++m) last = std::max(last, score.measure[m].number);
  return last;
}

void measure_pass_of(RAT position, int* number, int* pass) {
  const int m = measure_of(position);
  *number = score.measure[m].number;
  *pass = score.measure[m].pass;
}

std::vector<RAT> measure_positions(int number, int pass, bool every_accomp_onset) {
  std::vector<RAT> positions;
  const std::vector<int> found = occurrences(number);
  if (pass < 1 || pass > static_cast<int>(found.size())) return positions;
  const int m = found[pass - 1];
  // The pickup belongs to the first measure.
  const bool from_start = m == 1;
  // The measure's end is the next measure's start, so this reads measure[m + 1] even for the last
  // measure; positions are kept in [lo, hi).
  const RAT lo = score.measure[m].start, hi = score.measure[m + 1].start;
  auto inside = [&](RAT p) {
    return (from_start || rat_cmp(p, lo) >= 0) && rat_cmp(p, hi) < 0;
  };
  auto add = [&](RAT p) {
    if (!inside(p)) return;
    if (positions.size() >= MAX_RANGE_POSITIONS) stop_program("out of room in add_pos_el_list");
    positions.push_back(p);
  };
  // Only onsets not listed yet take room.
  auto add_new = [&](RAT p) {
    if (inside(p) && std::none_of(positions.begin(), positions.end(),
                                  [&](RAT q) { return rat_cmp(p, q) == 0; }))
      add(p);
  };
  for (int s = 0; s < score.num_solo; ++s) add_new(score.solo[s].wholerat);
  for (int a = 0; a < score.num_accomp; ++a) add_new(score.accomp[a].wholerat);
  if (every_accomp_onset)
    for (int e = 0; e < score.num_events; ++e)
      if (is_sounding_note_on(score.event[e].status, score.event[e].data2)) add_new(score.event[e].wholerat);
  // Sorted with rat_cmp into score order, since solo, accompaniment and event onsets were appended
  // list by list.
  std::sort(positions.begin(), positions.end(), [](RAT a, RAT b) { return rat_cmp(a, b) < 0; });
  positions.erase(std::unique(positions.begin(), positions.end(),
                              [](RAT a, RAT b) { return rat_cmp(a, b) == 0; }),
                  positions.end());
  return positions;
}

std::string range_refusal(const RAT* start, const RAT* end) {
  // Checked in this order: a missing start is reported before a missing end, and an equal start
  // and end count as not before.
  if (!start) return START_NOT_SET;
  if (!end) return END_NOT_SET;
  if (rat_cmp(*start, *end) >= 0) return START_NOT_BEFORE_END;
  return "";
}

std::string piece_range_path() { return piece_path() + ".hst"; }
std::string player_range_path() { return take_folder() + take.tag + ".hst"; }
std::string legacy_range_path() { return take_folder() + take.tag + ".rng"; }

RANGE_HISTORY read_range_history(const std::string& piece_hst, const std::string& player_hst,
                                 const std::string& rng) {
  RANGE_HISTORY history;
  // The binary file is read only while neither text file exists; once the player's file is written
  // it is no longer consulted.
  const bool piece = exists(piece_hst), player = exists(player_hst);
  if (!piece && !player) {
    read_binary_history(rng, &history);
    return history;
  }
  if (piece) read_text_history(piece_hst, true, &history);
  if (player) read_text_history(player_hst, false, &history);
  return history;
}

bool add_range(RANGE_HISTORY* history, const std::string& name, RAT start, RAT end) {
  std::vector<RANGE_ENTRY>& e = history->entries;
  // Duplicates are judged by start and end alone: the same span under another name is not added.
  for (const RANGE_ENTRY& r : e)
    if (rat_cmp(r.start, start) == 0 && rat_cmp(r.end, end) == 0) return false;
  if (e.size() >= MAX_RANGES) {
    // Player entries are appended at the end, so the first non-piece entry is the oldest; when all
    // are from the piece nothing is added.
    auto oldest = std::find_if(e.begin(), e.end(), [](const RANGE_ENTRY& r) { return !r.from_piece; });
    if (oldest == e.end()) return false;
    e.erase(oldest);
  }
  e.push_back(RANGE_ENTRY{plain_name(name), start, end, false});
  return true;
}

bool write_range_history(const RANGE_HISTORY& history, const std::string& player_hst) {
  AtomicFile out;
  if (!out.open(player_hst)) return false;
  // Only entries with from_piece false are written; names are flattened again so each stays on one
  // line.
  for (const RANGE_ENTRY& r : history.entries)
    if (!r.from_piece)
      std::fprintf(out.file(), "%s\t%s\t%s\n", plain_name(r.name).c_str(), pos_string(r.start).c_str(),
                   pos_string(r.end).c_str());
  return out.commit();
}

std::string range_list_text(const RANGE_ENTRY& entry) {
  return entry.name + "  " + pos_string(entry.start).c_str() + " --- " + pos_string(entry.end).c_str();
}

bool choose_range(const std::string& name, RAT start, RAT end) {
  // Set first, so the range holds even if a file below cannot be written.
  set_performance_range(start, end);
  RANGE_HISTORY history = read_range_history(piece_range_path(), player_range_path(), legacy_range_path());
  bool ok = true;
  // A range already present, or no room left, skips the write without counting as a failure.
  if (add_range(&history, name, start, end) && !write_range_history(history, player_range_path())) {
    log_line("couldn't write %s", player_range_path().c_str());
    ok = false;
  }
  if (!save_player_state()) {
    log_line("couldn't write player_state.dat");
    ok = false;
  }
  return ok;
}
