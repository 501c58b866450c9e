// The round trip through the sound card, measured: short noise bursts go
// out of both outputs while the input records; where each burst comes back
// (by correlation, to the sample) minus where it went out is the round
// trip. Beside it, the offset PortAudio reports (input plus output latency),
// which is what a performance uses unless told otherwise.
#pragma once

#include <string>

struct LATENCY_RESULT {
  bool ok = false;
  std::string error;
  int bursts = 0;           // sent
  int heard = 0;            // found in the input
  int round_trip = 0;       // 48 kHz samples, the median over the bursts heard
  int spread = 0;           // largest minus smallest round trip heard
  int reported_input = 0;   // PortAudio's latencies, 48 kHz samples
  int reported_output = 0;
  int buffer = 0;           // the host's buffer size
};

LATENCY_RESULT measure_latency(const std::string& device, int frames_per_buffer);
