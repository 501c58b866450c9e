// tembrook-cli latency [--device NAME] [--buffer N]: clicks out, clicks in,
// the round trip to the sample beside the offset PortAudio reports.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/latency_probe.h"
#include "tools/cli/args.h"
#include "tools/cli/commands.h"
#include "tools/cli/sound_card.h"

int cmd_latency(const std::vector<std::string>& words) {
  Args args(words, {});
  if (const std::string why = args.problem(0, 0, {"device", "buffer"}); !why.empty()) return usage_error("latency", why);
  long buffer = 0;
  // With a null end pointer nothing is checked after the digits. Text that is not a number reads
  // as 0 and passes the range check below.
  if (args.option("buffer")) buffer = std::strtol(args.option("buffer")->c_str(), nullptr, 10);
  if (buffer < 0 || buffer > 8192) return usage_error("latency", "--buffer takes a number of samples up to 8192");
  std::string device;
  if (!live_device("latency", args, &device)) return 1;
  std::printf("measuring the round trip on %s: 8 clicks in 5 s\n", device.c_str());
  std::fflush(stdout);
  const LATENCY_RESULT r = measure_latency(device, static_cast<int>(buffer));
  if (!r.ok) {
    std::fprintf(stderr, "latency: %s\n", r.error.c_str());
    return 1;
  }
  // The reported offset is the sum of the input and output latencies.
  const int reported = r.reported_input + r.reported_output;
  // Samples are turned into milliseconds by dividing by 48 (48 samples per ms at 48 kHz): 480
  // samples print as 10.00 ms.
  std::printf("round trip %d samples (%.2f ms), %d of %d clicks heard, spread %d samples, buffers of %d\n",
              r.round_trip, r.round_trip / 48.0, r.heard, r.bursts, r.spread, r.buffer);
  std::printf("PortAudio reports %d samples (%.2f ms): input %d, output %d\n", reported, reported / 48.0,
              r.reported_input, r.reported_output);
  // The difference is positive when the measured round trip is longer than the reported offset.
  std::printf("difference %+d samples (%+.2f ms)\n", r.round_trip - reported, (r.round_trip - reported) / 48.0);
  // A single key=value line of the three numbers, for scripts.
  std::printf("latency: round_trip=%d reported=%d difference=%d\n", r.round_trip, reported, r.round_trip - reported);
  return 0;
}
