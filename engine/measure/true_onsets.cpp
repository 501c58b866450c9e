/*
 * Reads a take's true onsets either from plain "name seconds" lines or, when the first line is not
 * of that form, from a tab-separated table. Table rows are matched to the loaded piece's solo
 * notes by score time: each note's position becomes score seconds through the tempo list plus the
 * .info lead-in, and the nearest row within 5 ms gives its onset. Malformed input stops the
 * program, naming the file.
 */
#include "engine/measure/true_onsets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "engine/core/read_file.h"
#include "engine/core/stop.h"
#include "engine/score/score_model.h"

namespace {

// Half-width, in score seconds, of the window in which a table row matches a note's onset.
constexpr double SAME_ONSET_SECS = 0.005;

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, '\t')) {
    if (!cell.empty() && cell.back() == '\r') cell.pop_back();
    cells.push_back(cell);
  }
  // getline yields nothing after a trailing tab, so the empty last cell is added here: a line of
  // a, tab, b, tab gives cells a, b and an empty one.
  if (!line.empty() && line.back() == '\t') cells.emplace_back();
  return cells;
}

bool number(const std::string& text, double* out) {
  char* end = nullptr;
  *out = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && std::isfinite(*out);
}

bool blank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

// "name seconds" and nothing else but blanks.
bool name_and_seconds(const std::string& line, std::string* name, double* secs) {
  std::istringstream words(line);
  std::string secs_text, more;
  // The read of `more` must fail, so any third word rejects the line.
  return words >> *name >> secs_text && !(words >> more) && number(secs_text, secs);
}

TRUE_ONSETS onsets_from_table(const std::string& path, const std::string& column) {
  if (column.empty())
    stop_program("%s: a table of true onsets needs the name of its column", path.c_str());
  const std::vector<TRUTH_ROW> rows = read_truth_table(path, column);
  const double lead_in = read_lead_in_secs(score.full_path);
  std::vector<double> onsets;
  for (int k = 0; k < score.num_solo; ++k)
    onsets.push_back(position_score_secs(score.solo[k].wholerat, lead_in));
  const std::vector<double> truth = match_truth(rows, onsets);
  TRUE_ONSETS out;
  for (int k = 0; k < score.num_solo; ++k)
    if (!std::isnan(truth[k])) out[score.solo[k].name] = truth[k];
  return out;
}

}  // namespace

double read_lead_in_secs(const std::string& piece_path) {
  std::string path = piece_path + ".info";
  std::istringstream in = text_stream(path);
  // Line by line: other keys (a title, a composer) hold several words.
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key, equals, value;
    // The value is the third word; `equals` is read but never compared, and lines with fewer words
    // or another key are skipped.
    if (!(words >> key >> equals >> value) || key != "lead_in_secs") continue;
    char* end = nullptr;
    double secs = std::strtod(value.c_str(), &end);
    if (end == value.c_str() || *end != '\0' || !std::isfinite(secs) || secs < 0)
      stop_program("%s: lead_in_secs is not a number of seconds: \"%s\"", path.c_str(),
                   value.c_str());
    return secs;
  }
  return 0;
}

double position_score_secs(RAT pos, double lead_in_secs) {
  double secs = lead_in_secs;
  double at = 0;  // whole notes covered so far
  const double target = static_cast<double>(pos.num) / pos.den;
  // Each segment's time is counted from `at`, so the first tempo covers from position 0, up to the
  // next tempo's position or, for the last, to the target. E.g. meastime 2 from 0, then 1.5 from
  // position 1: position 2 gives the lead-in plus 3.5 seconds.
  for (int t = 0; t < score.num_tempo && at < target; ++t) {
    const double next = t + 1 < score.num_tempo ? static_cast<double>(score.tempo[t + 1].wholerat.num) /
                                                      score.tempo[t + 1].wholerat.den
                                                : target;
    const double until = next < target ? next : target;
    if (until > at) secs += (until - at) * score.tempo[t].meastime;
    at = until > at ? until : at;
  }
  return secs;
}

TRUE_ONSETS read_true_onsets(const std::string& path, const std::string& column) {
  std::istringstream in = text_stream(path);
  if (!in) stop_program("couldn't read the true onsets %s", path.c_str());
  TRUE_ONSETS out;
  std::string line, name;
  double secs = 0;
  int line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    if (blank(line)) continue;
    // A repeated name keeps the seconds of its last line.
    if (name_and_seconds(line, &name, &secs)) {
      out[name] = secs;
      continue;
    }
    // The first line may name the columns of a table.
    if (out.empty() && line_no == 1) {
      out = onsets_from_table(path, column);
      break;
    }
    stop_program("%s: line %d is not \"name seconds\"", path.c_str(), line_no);
  }
  if (out.empty()) stop_program("%s: no true onset of a solo note in it", path.c_str());
  return out;
}

std::vector<TRUTH_ROW> read_truth_table(const std::string& path, const std::string& column) {
  std::istringstream in = text_stream(path);
  if (!in) stop_program("couldn't read the true onsets %s", path.c_str());
  std::string line;
  if (!std::getline(in, line)) stop_program("%s: empty truth table", path.c_str());
  const std::vector<std::string> header = split_tabs(line);
  auto index_of = [&](const std::string& name) {
    auto it = std::find(header.begin(), header.end(), name);
    if (it == header.end())
      stop_program("%s: no column \"%s\" in the header line", path.c_str(), name.c_str());
    return static_cast<size_t>(it - header.begin());
  };
  const size_t score_col = index_of("score_sec");
  const size_t value_col = index_of(column);

  std::vector<TRUTH_ROW> rows;
  for (int number_of_line = 2; std::getline(in, line); ++number_of_line) {
    if (blank(line)) continue;
    const std::vector<std::string> cells = split_tabs(line);
    // A row too short to reach the value column counts as empty and is skipped.
    const std::string value_text = value_col < cells.size() ? cells[value_col] : "";
    if (value_text.empty()) continue;
    TRUTH_ROW row;
    if (score_col >= cells.size() || !number(cells[score_col], &row.score_secs) ||
        !number(value_text, &row.value))
      stop_program("%s: line %d: not a number where one belongs", path.c_str(), number_of_line);
    rows.push_back(row);
  }
  // match_truth's lower_bound needs this order; stable keeps rows with equal score times in file
  // order.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const TRUTH_ROW& a, const TRUTH_ROW& b) { return a.score_secs < b.score_secs; });
  return rows;
}

std::vector<double> match_truth(const std::vector<TRUTH_ROW>& rows,
                                const std::vector<double>& onset_score_secs) {
  std::vector<double> out;
  out.reserve(onset_score_secs.size());
  for (double s : onset_score_secs) {
    auto it = std::lower_bound(rows.begin(), rows.end(), s - SAME_ONSET_SECS,
                               [](const TRUTH_ROW& r, double x) { return r.score_secs < x; });
    // The nearest row inside the window.
    double best = std::numeric_limits<double>::quiet_NaN(), best_distance = SAME_ONSET_SECS;
    // Starting at the first row not before s minus 5 ms; with <=, an equal distance goes to the
    // later row, so rows 3 ms before and 3 ms after s give the one after.
    for (; it != rows.end() && it->score_secs <= s + SAME_ONSET_SECS; ++it) {
      const double d = std::fabs(it->score_secs - s);
      if (d <= best_distance) {
        best_distance = d;
        best = it->value;
      }
    }
    out.push_back(best);
  }
  return out;
}
