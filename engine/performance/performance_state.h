// The performance record: what the threads of a performance share, in the
// one instance `performance`, cleared by performance_reset() before its
// threads start. It owns all of this library's state: the callback's own
// (device_callback.h) and the phase vocoder test's are in it too.
//
// The threads: the device's callback (capture, the hop, its tick), the
// recording thread (the follower, prediction after solo onsets), the io
// thread (the take's audio files, the callback's log lines) and the thread
// that started the performance (it waits, and may ask it to stop).
//
// Each shared value has one writer, named beside it, and is a std::atomic;
// its memory order is stated where it publishes other memory, and relaxed
// everywhere else (a flag or a count that carries nothing with it).
// Values set before the threads start and only read afterwards are plain:
// starting a thread publishes them. Streams between threads go through
// rings with one producer and one consumer.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "engine/core/spsc_ring.h"
#include "engine/performance/device_callback.h"

struct AUDIO_DEVICE;

// How a performance was ended early.
enum INTERRUPTION { NOT_INTERRUPTED = 0, STOPPED_BY_USER = 1, DEVICE_PROBLEM = 2 };

constexpr const char* LEVEL_TOO_HIGH = "Audio level too high";

// A new target time from prediction for the thread that renders to steer
// by: taken at the start of the next hop, where set rate runs.
struct NEW_TARGET {
  int32_t accomp = -1;     // the note it is for (stale once that note has sounded)
  int32_t cur_note = 0;    // the solo note the follower expected when it was made
  float target_secs = 0;   // +infinity: no finite prediction
  // The observation it follows: when it was entered (steady clock), and
  // whether it was a solo onset, for the report of how soon one steers.
  int64_t observed_ns = 0;
  bool heard_solo = false;
};

constexpr int32_t ONSET_TO_RATE_SLOTS = 8192;

constexpr uint32_t TARGET_SLOTS = 32;

// Producer: whichever thread processes the prediction queue (one at a time;
// the queue hands the role over with acq_rel, so the index passes safely).
// Consumer: the thread that renders.
struct TARGET_RING {
  SpscRing<NEW_TARGET, TARGET_SLOTS> ring;
  std::atomic<int32_t> lost{0};  // posted while the ring was full
};

struct PERFORMANCE {
  // Starting and ending.
  std::atomic<bool> live_lock{false};        // the start handlers (compare-and-swap)
  // The recording thread: the follower past the range's end, the input's
  // end, a full recording buffer, its own end (and stop sampling, which it
  // calls).
  std::atomic<bool> done_recording{false};
  // INTERRUPTION: set once, by compare-and-swap from NOT_INTERRUPTED (the
  // user's stop, or a device or disk problem on whichever thread meets it);
  // code 2 is stored with release after its status text.
  std::atomic<int> performance_interrupted{0};
  std::atomic<const char*> status_text{""};  // the thread that claims code 2, before it
  std::atomic<bool> playback_running{false};  // the io thread, while it runs
  // The recording thread, once the devices have stopped: nothing more is
  // pushed into the take's rings, so the io thread may close them.
  std::atomic<bool> devices_stopped{false};

  // Where the performance stands.
  // The callback (its tick): the next accompaniment note not yet sounded.
  // Stored with release after that note's played time, so a thread that
  // loads it with acquire may read the played times of the notes before it.
  std::atomic<int32_t> cur_accomp{0};
  // The recording thread: the solo note expected next, released after the
  // notes before it were decided.
  std::atomic<int32_t> cur_note{0};
  TARGET_RING targets;                     // prediction to the thread that renders

  // Frame counts.
  std::atomic<int32_t> current_frame{-1};  // the recording thread: analysis frames, -1 before the first
  // The callback: samples output so far (released after each hop, so its
  // effects are visible to whoever sees the count with acquire), callbacks,
  // and the 8 kHz samples captured (released after the samples are written).
  std::atomic<int64_t> output_samples{0};
  std::atomic<int32_t> callbacks{0};
  std::atomic<int32_t> captured_8k{0};

  // Reports.
  std::atomic<int64_t> max_frame_ns{0};    // the recording thread: its slowest follower step
  // The callback: from each solo onset entered to rate control acting on the
  // target it led to (the first that many); read once the performance is over.
  int64_t onset_to_rate_ns[ONSET_TO_RATE_SLOTS] = {};
  std::atomic<int32_t> onset_to_rate_count{0};
  int32_t take_frames = 0;                 // the recording thread at its end; read after joining it
  std::atomic<bool> background_running{false};
  std::atomic<int> background_result{0};

  // Set while no performance thread runs; only read while they do.
  const AUDIO_DEVICE* device = nullptr;
  int32_t start_delay_secs = 0;

  // The callback's own state; the back-end clears it again as it starts.
  CALLBACK_DEVICE callback;

  // The window's thread: the phase vocoder test plays (its clock runs as
  // the recording thread).
  bool vocoder_test_running = false;

  std::thread recording_thread;
  std::thread playback_thread;  // the io thread
  std::thread background_thread;
  // A Stop's message, kept for the status text: one per thread that may stop.
  char callback_stop[256] = {};
  char recording_stop[256] = {};
  char io_stop[256] = {};
};

extern PERFORMANCE performance;

// Clears everything but the live lock, the vocoder test's flag and the
// threads (before a performance, a test).
void performance_reset();

// The device layer's code-2 ending; an earlier ending keeps its code (and
// the status text of the first).
void interrupt_for_device(const char* status);

// The user's stop: nothing else; the threads notice it.
void stop_performance();

// Prediction to the thread that renders. post_target never waits: a full
// ring drops the target and counts it.
void post_target(const NEW_TARGET& target);
bool take_target(NEW_TARGET* target);
