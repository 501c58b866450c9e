// tembrook-cli oracle: renders a take's accompaniment as it would have
// sounded had prediction known the soloist's real timing, from the take's
// alignment, into the take's ".48o". export-wav then gives the stereo take.
#include <cstdio>
#include <string>

#include "app/take_analysis.h"
#include "tools/cli/args.h"
#include "tools/cli/take_arg.h"

namespace {

void show_progress() {
  static int shown = -1;
  const int percent = static_cast<int>(oracle_progress() * 100);
  if (percent / 10 == shown / 10) return;
  shown = percent;
  std::printf("oracle: %d %%\n", percent);
  std::fflush(stdout);
}

}  // namespace

int cmd_oracle(const std::vector<std::string>& words) {
  Args args(words, {});
  if (args.positional().size() != 2 || !args.unknown({"player"}).empty() ||
      !args.missing_value().empty()) {
    std::fprintf(stderr, "usage: tembrook-cli oracle PIECE TAKE [--player NAME]\n");
    return 2;
  }
  TAKE_REQUEST request;
  if (!take_request("oracle", args, &request)) return 1;
  ORACLE_REPORT report;
  std::string failure;
  if (!render_oracle_of_take(request, show_progress, &report, &failure)) {
    std::fprintf(stderr, "oracle: %s\n", failure.c_str());
    return 1;
  }
  std::printf("oracle: wrote %s (%.2f s)\n", report.written.c_str(), static_cast<float>(report.take.secs));
  return 0;
}
