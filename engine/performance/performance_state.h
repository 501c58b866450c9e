// The performance's modes and flags: the one instance `performance`.
//
// Every flag has one writer. The threads of a performance poll them; each
// is a std::atomic read and written relaxed, since none of them publishes
// other memory (the audio itself crosses threads through rings).
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

struct AUDIO_DEVICE;

// How a performance was ended early.
enum INTERRUPTION { NOT_INTERRUPTED = 0, STOPPED_BY_USER = 1, DEVICE_PROBLEM = 2 };

constexpr const char* LEVEL_TOO_HIGH = "Audio level too high";

struct PERFORMANCE {
  std::atomic<bool> live_lock{false};          // the start handlers
  std::atomic<bool> done_recording{false};     // the follower at the range's end; stop sampling
  std::atomic<int> performance_interrupted{0};  // INTERRUPTION
  std::atomic<const char*> status_text{""};    // the last device or disk message
  std::atomic<bool> playback_running{false};   // the playback thread
  std::atomic<int32_t> current_frame{-1};      // analysis frames, -1 before the first
  int32_t start_delay_secs = 0;
  int32_t take_frames = 0;                     // set when sampling stops
  std::atomic<int64_t> max_frame_ns{0};        // the slowest follower step, for reports
  std::atomic<bool> background_running{false};
  std::atomic<int> background_result{0};

  // Set while no performance thread runs; only read while they do.
  const AUDIO_DEVICE* device = nullptr;
  void (*between)() = nullptr;      // the waiting thread's own work

  std::thread recording_thread;
  std::thread playback_thread;
  std::thread background_thread;
  // A Stop's message, kept for the status text: one per thread that may stop.
  char callback_stop[256] = {};
  char recording_stop[256] = {};
};

extern PERFORMANCE performance;

// Clears everything but the live lock (a test or a load).
void performance_reset();

// The device layer's code-2 ending; an earlier ending keeps its code.
void interrupt_for_device(const char* status);

// The user's stop: nothing else; the threads notice it.
void stop_performance();
