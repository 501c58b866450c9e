#include "platform/audio/latency_probe.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/audio/audio_format.h"
#include "platform/audio/pa_stream.h"

namespace {

constexpr int BURST = 255;            // a maximum-length sequence: one sharp correlation peak
constexpr int EVERY = DEVICE_RATE / 2;    // a burst each half second
constexpr int BURSTS = 8;
constexpr int LONGEST_TRIP = DEVICE_RATE / 4;  // a round trip beyond 250 ms is not searched for

struct PROBE {
  float burst[BURST] = {};
  std::vector<int16_t> heard;  // preallocated before the stream starts
  std::atomic<int64_t> at{0};
};

void make_burst(float* burst) {
  uint32_t lfsr = 0x80;  // x^8 + x^6 + x^5 + x^4 + 1
  for (int i = 0; i < BURST; ++i) {
    const uint32_t bit = ((lfsr >> 7) ^ (lfsr >> 5) ^ (lfsr >> 4) ^ (lfsr >> 3)) & 1;
    lfsr = ((lfsr << 1) | bit) & 0xff;
    burst[i] = bit ? 0.125f : -0.125f;  // engine scale: a quarter of full scale
  }
}

void probe_process(void* user, const int16_t* input, float* left, float* right, int n) {
  PROBE* p = static_cast<PROBE*>(user);
  const int64_t at = p->at.load(std::memory_order_relaxed);
  for (int i = 0; i < n; ++i) {
    const int64_t f = at + i;
    const int64_t k = f / EVERY, j = f % EVERY;
    const float v = k >= 1 && k <= BURSTS && j < BURST ? p->burst[j] : 0.0f;
    left[i] = right[i] = v;
    if (input && f < static_cast<int64_t>(p->heard.size())) p->heard[f] = input[i];
  }
  p->at.store(at + n, std::memory_order_release);
}

// Where the burst sent at `sent` came back, by the largest correlation.
int64_t echo_of(const PROBE& p, int64_t sent, double* strength) {
  int64_t best = -1;
  double best_sum = 0;
  for (int64_t lag = 0; lag < LONGEST_TRIP; ++lag) {
    const int64_t start = sent + lag;
    if (start + BURST > static_cast<int64_t>(p.heard.size())) break;
    double sum = 0;
    for (int i = 0; i < BURST; ++i) sum += p.burst[i] * p.heard[start + i];
    if (sum > best_sum) best_sum = sum, best = lag;
  }
  *strength = best_sum;
  return best;
}

}  // namespace

LATENCY_RESULT measure_latency(const std::string& device, int frames_per_buffer) {
  LATENCY_RESULT r;
  static PA_STREAM stream;
  auto probe = std::make_unique<PROBE>();
  make_burst(probe->burst);
  probe->heard.assign(static_cast<size_t>(EVERY) * (BURSTS + 2), 0);
  PA_STREAM_SETTINGS settings;
  settings.device = device;
  settings.frames_per_buffer = frames_per_buffer;
  if (!pa_stream_open(&stream, settings, probe_process, probe.get()) || !pa_stream_start(&stream)) {
    r.error = stream.error;
    pa_stream_close(&stream);
    return r;
  }
  r.reported_input = stream.input_latency;
  r.reported_output = stream.output_latency;
  while (probe->at.load(std::memory_order_acquire) < static_cast<int64_t>(probe->heard.size())) {
    if (!pa_stream_alive(&stream)) {
      r.error = "the audio device stopped";
      pa_stream_close(&stream);
      return r;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  r.buffer = stream.largest_buffer.load();
  pa_stream_close(&stream);

  // A burst counts as heard when it stands well above the input's noise:
  // at least a tenth of what it would give coming back unchanged.
  double self = 0;
  for (int i = 0; i < BURST; ++i) self += probe->burst[i] * float_to_sample(probe->burst[i]);
  std::vector<int> trips;
  for (int k = 1; k <= BURSTS; ++k) {
    double strength = 0;
    const int64_t lag = echo_of(*probe, int64_t{k} * EVERY, &strength);
    if (lag >= 0 && strength > 0.1 * self) trips.push_back(static_cast<int>(lag));
  }
  r.bursts = BURSTS;
  r.heard = static_cast<int>(trips.size());
  if (trips.empty()) {
    r.error = "none of the clicks came back: connect the output to the input, or hold the microphone to the speaker";
    return r;
  }
  std::sort(trips.begin(), trips.end());
  r.round_trip = trips[trips.size() / 2];
  r.spread = trips.back() - trips.front();
  r.ok = true;
  return r;
}
