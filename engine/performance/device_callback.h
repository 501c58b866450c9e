// The callback model shared by every callback back-end (a sound card, the
// file device): one performance callback per 1024 samples, capture first,
// then one hop of the performance, then the output level check. Whatever
// buffer size the device gives is regrouped into those 1024-sample blocks
// here; the 1536-sample analysis frames follow from the 8 kHz position the
// callback publishes (performance.captured_8k).
//
// A back-end reaches the engine through device_process alone: it hands in
// the captured samples and takes the output from the same call. It fills its
// AUDIO_DEVICE table with fill_callback_operations and its own opening,
// starting and stopping.
//
// Real-time entry points (device_process, performance_callback): no
// allocation, no locks, no disk, no blocking. The callback thread is the
// only writer of the frame counts in `performance`; the recording and io
// threads read them.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/audio/audio_format.h"
#include "engine/performance/audio_device.h"

constexpr float LEVEL_LIMIT = 0.15f;

// The parts of a hop, timed each block for the reports: the rate set from
// prediction's new targets, the hop rendered and routed, and a played
// accompaniment note entered into prediction (with the recalculations the
// callback may run for it).
enum HOP_PART { HOP_STEERING = 0, HOP_RENDERING = 1, HOP_PREDICTION = 2, HOP_PARTS = 3 };

// The callback's own state, touched only by the thread that runs it (and
// reset before it starts), except the figures for reports.
struct CALLBACK_DEVICE {
  bool records = false;  // the mode captures the soloist (live)
  int32_t blocks = 0;    // captured blocks, for the downsampler
  std::atomic<float> max_level{0};
  std::atomic<int64_t> max_callback_ns{0};  // the slowest block, for reports
  // The CPU time this thread spent in a block: what the callback itself
  // cost, apart from time the machine gave to other threads meanwhile.
  std::atomic<int64_t> max_callback_cpu_ns{0};  // the costliest block's
  std::atomic<int64_t> slowest_cpu_ns{0};       // the slowest block's
  // And what held the slowest block up besides: page faults (those that
  // read the disk apart), and times the scheduler gave the CPU to another
  // thread.
  std::atomic<int32_t> slowest_minor_faults{0};
  std::atomic<int32_t> slowest_major_faults{0};
  std::atomic<int32_t> slowest_preemptions{0};
  std::atomic<int64_t> slowest_part_ns[HOP_PARTS] = {};  // the slowest block's parts
  // The CPU time, faults and preemptions above cost four system calls a
  // block: read only when a run asks for them (measure_callback_usage).
  std::atomic<bool> usage_measured{false};
  int64_t part_ns[HOP_PARTS] = {};  // this block's, written by performance_hop

  // Regrouping: the device's samples gather here until a block is whole;
  // the output handed back lags by exactly one block for any buffer size.
  int16_t in_block[VOCODER_HOP] = {};
  float out_left[VOCODER_HOP] = {};
  float out_right[VOCODER_HOP] = {};
  int fill = 0;
};

// Before a back-end starts: `performance.callback` (the regrouping, the
// figures) and the callback's frame counts cleared.
void callback_device_reset(bool records);

// Whether the callback reads its thread's CPU time, page faults and
// preemptions each block, for a long run's figures (the soak); off, they
// stay 0 and the callback makes no system call of its own. Kept across
// resets.
void measure_callback_usage(bool on);

// The driver's buffer of any size n: mono 16-bit input (null: silence) in,
// stereo floats out. For the length of the call the calling thread is the
// callback's: denormals flush to zero and its log lines go through the log
// ring; both are put back on return.
void device_process(const int16_t* input, float* left, float* right, int n);

// One block of VOCODER_HOP samples.
void performance_callback(const int16_t* input, float* left, float* right);

// The level of a block as the device layer judges it: the mean absolute step
// between neighbouring 16-bit samples of both channels, over full scale.
float output_level(const float* left, const float* right, int n);

// The recording buffer cannot take another block: the recording thread ends
// the take.
bool capture_full();

// The threads behind the callback have done what is due: no analysis frame
// waits for the follower and the take's io rings are at most half full. A
// simulated device waits for this before each buffer, so that its output
// does not depend on how fast its clock runs. Never true once the
// performance is over: the device then idles until it is stopped.
bool performance_caught_up();

// Fills the operations that every callback back-end shares (frame ready,
// output room, position and readiness).
void fill_callback_operations(AUDIO_DEVICE* device);
