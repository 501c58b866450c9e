/*
 * Reads a tab-separated truth table into rows sorted by score seconds, then pairs each onset with
 * the nearest row within SAME_ONSET_SECS. match_truth's binary search depends on that sort, so its
 * rows must come from read_truth_table.
 */
#include "tools/import/truth_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/core/stop.h"

namespace {

// The half-width of the matching window: a row counts for an onset only if their score seconds
// differ by at most this.
constexpr double SAME_ONSET_SECS = 0.005;

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, '\t')) {
    // Dropping a carriage return lets files with CRLF line ends parse.
    if (!cell.empty() && cell.back() == '\r') cell.pop_back();
    cells.push_back(cell);
  }
  // getline yields no cell after a trailing tab, so one is added: "a\t" gives two cells, the
  // second empty.
  if (!line.empty() && line.back() == '\t') cells.emplace_back();
  return cells;
}

bool number(const std::string& text, double* out) {
  char* end = nullptr;
  *out = std::strtod(text.c_str(), &end);
  // The empty check is needed because strtod on "" leaves end at the terminator. Trailing text
  // such as "3x" fails.
  return !text.empty() && *end == '\0' && std::isfinite(*out);
}

}  // namespace

std::vector<TRUTH_ROW> read_truth_table(const std::string& path, const std::string& column) {
  std::ifstream in(path);
  if (!in) stop_program("couldn't read %s", path.c_str());
  std::string line;
  if (!std::getline(in, line)) stop_program("%s: empty truth table", path.c_str());
  std::vector<std::string> header = split_tabs(line);
  auto index_of = [&](const std::string& name) {
    auto it = std::find(header.begin(), header.end(), name);
    if (it == header.end())
      stop_program("%s: no column \"%s\" in the header line", path.c_str(), name.c_str());
    return static_cast<size_t>(it - header.begin());
  };
  size_t score_col = index_of("score_sec");
  size_t value_col = index_of(column);

  std::vector<TRUTH_ROW> rows;
  for (int number_of_line = 2; std::getline(in, line); ++number_of_line) {
    // Blank lines are skipped, but number_of_line still advances, so later messages name the right
    // line.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::vector<std::string> cells = split_tabs(line);
    std::string value_text = value_col < cells.size() ? cells[value_col] : "";
    // A short row or an empty value cell means no truth for that note; only past this point is
    // score_sec required.
    if (value_text.empty()) continue;
    TRUTH_ROW row;
    if (score_col >= cells.size() || !number(cells[score_col], &row.score_secs) ||
        !number(value_text, &row.value))
      stop_program("%s: line %d: not a number where one belongs", path.c_str(), number_of_line);
    rows.push_back(row);
  }
  // The sort is stable, so rows with equal score seconds keep their file order.
  std::stable_sort(rows.begin(), rows.end(), [](const TRUTH_ROW& a, const TRUTH_ROW& b) {
    return a.score_secs < b.score_secs;
  });
  return rows;
}

std::vector<double> match_truth(const std::vector<TRUTH_ROW>& rows,
                                const std::vector<double>& onset_score_secs) {
  std::vector<double> out;
  out.reserve(onset_score_secs.size());
  for (double s : onset_score_secs) {
    // This finds the first row no earlier than s minus the window.
    auto it = std::lower_bound(rows.begin(), rows.end(), s - SAME_ONSET_SECS,
                               [](const TRUTH_ROW& r, double x) { return r.score_secs < x; });
    // The nearest row inside the window.
    double best = std::numeric_limits<double>::quiet_NaN(), best_distance = SAME_ONSET_SECS;
    for (; it != rows.end() && it->score_secs <= s + SAME_ONSET_SECS; ++it) {
      double d = std::fabs(it->score_secs - s);
      // The <= lets a later row at equal distance win, so among equally near rows the last in file
      // order is taken. A row exactly at the window's edge still counts.
      if (d <= best_distance) {
        best_distance = d;
        best = it->value;
      }
    }
    out.push_back(best);
  }
  return out;
}
