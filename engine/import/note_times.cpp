/*
 * Reads a table of score-time and audio-time pairs and maps score times to audio times.
 * read_note_times sorts the lines by score time and merges lines less than 5 ms apart into one
 * onset at their median audio time. It stops when the merged audio times go backwards. place_onset
 * relies on that sorted, merged table: it returns a matching line's audio time, or interpolates or
 * extrapolates along the line through neighbouring entries.
 */
#include "engine/import/note_times.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/read_file.h"
#include "engine/core/stop.h"

namespace {

// Lines closer than this in score time are one onset; MIDI times written
// to the millisecond still fall well inside it.
constexpr double SAME_ONSET_SECS = 0.005;

// Accepts two numbers with only spaces, tabs or a carriage return after them; strtod skips leading
// white space. "1.5\t2.25" passes, while "1.5 2.25 x" and infinities or NaN fail.
bool two_numbers(const std::string& line, double* a, double* b) {
  const char* p = line.c_str();
  char* end = nullptr;
  *a = std::strtod(p, &end);
  if (end == p) return false;
  p = end;
  *b = std::strtod(p, &end);
  if (end == p) return false;
  while (*end == ' ' || *end == '\t' || *end == '\r') ++end;
  return *end == '\0' && std::isfinite(*a) && std::isfinite(*b);
}

// Takes a copy, since it sorts. An even count averages the middle two: {1.0, 1.2, 1.4, 1.6} gives
// 1.3. Every group passed in holds at least one value.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

// `number` counts blank lines too, so only the file's physical first line can be skipped as a
// header.
std::vector<NOTE_TIME> read_note_times(const std::string& path) {
  std::istringstream in = text_stream(path);
  if (!in) stop_program("couldn't read %s", path.c_str());
  std::vector<NOTE_TIME> lines;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    NOTE_TIME t;
    if (!two_numbers(line, &t.score_secs, &t.audio_secs)) {
      if (number == 1) continue;  // a header
      stop_program("%s: line %d: not \"score_seconds<TAB>audio_seconds\"", path.c_str(), number);
    }
    t.line = number;
    lines.push_back(t);
  }
  if (lines.empty()) stop_program("%s: no note times", path.c_str());
  // The stable sort keeps file order among equal score times.
  std::stable_sort(lines.begin(), lines.end(), [](const NOTE_TIME& a, const NOTE_TIME& b) {
    return a.score_secs < b.score_secs;
  });

  std::vector<NOTE_TIME> merged;
  for (size_t i = 0; i < lines.size();) {
    size_t j = i;
    std::vector<double> audio;
    // Distances are measured from the group's first line. So 0, 0.004 and 0.008 s give two onsets:
    // {0, 0.004} and {0.008}.
    while (j < lines.size() && lines[j].score_secs - lines[i].score_secs < SAME_ONSET_SECS)
      audio.push_back(lines[j++].audio_secs);
    // The onset keeps its first line's score time and line number.
    merged.push_back({lines[i].score_secs, median(audio), lines[i].line});
    i = j;
  }
  // A later onset placed before an earlier one is a slip in the table (a
  // swapped line, a wrong minute), not a tempo the orchestra played.
  for (size_t k = 1; k < merged.size(); ++k)
    if (merged[k].audio_secs < merged[k - 1].audio_secs)
      stop_program("%s: line %d: the times go backwards: the onset at %.3f s in the score is placed at "
                   "%.3f s, not after the one before it (%.3f s)",
                   path.c_str(), merged[k].line, merged[k].score_secs, merged[k].audio_secs,
                   merged[k - 1].audio_secs);
  return merged;
}

// Expects a non-empty table as read_note_times returns it. lower_bound finds the first line at or
// after score_secs, and both it and the line before are checked for a match within 5 ms.
PLACED_ONSET place_onset(const std::vector<NOTE_TIME>& times, double score_secs) {
  auto after = std::lower_bound(times.begin(), times.end(), score_secs,
                                [](const NOTE_TIME& t, double s) { return t.score_secs < s; });
  for (auto it : {after, after == times.begin() ? after : after - 1})
    if (it != times.end() && std::fabs(it->score_secs - score_secs) < SAME_ONSET_SECS)
      return {it->audio_secs, true};
  // With one line, the score's own tempo is kept by shifting every time by that line's offset.
  if (times.size() == 1) return {times[0].audio_secs + score_secs - times[0].score_secs, false};
  // The segment that holds score_secs, or the nearest one at either end.
  size_t hi = static_cast<size_t>(after - times.begin());
  // Before the first line the first two lines are used, and after the last line the last two. With
  // lines (1 s, 2 s) and (3 s, 6 s), score time 2 s gives 2 + 2 × (2 − 1) = 4 s.
  hi = std::clamp<size_t>(hi, 1, times.size() - 1);
  const NOTE_TIME& a = times[hi - 1];
  const NOTE_TIME& b = times[hi];
  // In a table from read_note_times, neighbouring score times differ by at least 5 ms, so the
  // divisor is never zero.
  double slope = (b.audio_secs - a.audio_secs) / (b.score_secs - a.score_secs);
  return {a.audio_secs + slope * (score_secs - a.score_secs), false};
}
