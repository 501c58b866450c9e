// tembrook-cli oracle: renders a take's accompaniment as it would have
// sounded had prediction known the soloist's real timing, from the take's
// alignment, into the take's ".48o". export-wav then gives the stereo take.
#include <cstdio>
#include <string>

#include "app/take_analysis.h"
#include "tools/cli/args.h"
#include "tools/cli/commands.h"
#include "tools/cli/progress.h"
#include "tools/cli/take_arg.h"

namespace {

ProgressLine* shown_line = nullptr;

void show_progress() {
  if (shown_line) shown_line->bar(oracle_progress());
}

}  // namespace

int cmd_oracle(const std::vector<std::string>& words) {
  Args args(words, {});
  if (const std::string why = args.problem(2, 2, {"player"}); !why.empty()) return usage_error("oracle", why);
  TAKE_REQUEST request;
  if (!take_request("oracle", args, &request)) return 1;
  ORACLE_REPORT report;
  std::string failure;
  bool ok;
  {
    ProgressLine line("oracle " + request.take);
    shown_line = &line;
    ok = render_oracle_of_take(request, show_progress, &report, &failure);
    shown_line = nullptr;
  }
  if (!ok) {
    std::fprintf(stderr, "oracle: %s\n", failure.c_str());
    return 1;
  }
  std::printf("oracle: wrote %s (%.2f s)\n", report.written.c_str(), static_cast<float>(report.take.secs));
  return 0;
}
