#include "engine/performance/live_performance.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/audio/audio_state.h"
#include "engine/audio/hop_routing.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/audio/rate_control.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/log_ring.h"
#include "engine/core/paths.h"
#include "engine/core/realtime.h"
#include "engine/core/settings.h"
#include "engine/core/stop.h"
#include "engine/listening/follower.h"
#include "engine/listening/graph.h"
#include "engine/listening/signals.h"
#include "engine/performance/background_worker.h"
#include "engine/performance/performance_io.h"
#include "engine/performance/performance_state.h"
#include "engine/performance/performance_threads.h"
#include "engine/performance/take_after.h"
#include "engine/prediction/belief_queue.h"
#include "engine/prediction/belief_state.h"
#include "engine/score/note_times.h"
#include "engine/score/score_model.h"
#include "engine/takes/take_files.h"
#include "engine/takes/take_recovery.h"
#include "engine/takes/take_state.h"

namespace {

// The follower over the range's solo notes; the recording thread enters
// what it hears into prediction and tells it what the orchestra has played.
void prepare_follower(const PERFORMANCE_REQUEST& request, FOLLOW_MODE mode) {
  set_dp_range(request.start_pos, request.end_pos);
  build_graph(follower.first_note, follower.last_note);
  // The synthetic soloist is an earlier take, over at its last token.
  init_performance_follower(mode, mode == FOLLOW_MODE::SYNTH ? audio.recording.frames - 1 : -1);
}

// The range, the first solo note, the starting accompaniment note, the
// follower and the orchestra's place.
void prepare_playback(const PERFORMANCE_REQUEST& request, FOLLOW_MODE mode) {
  vocoder_reset();
  set_performance_range(request.start_pos, request.end_pos);
  set_accomp_range(request.start_pos, request.end_pos);
  // The soloist begins with the first note the follower waits for (a
  // marked rest at the range's start is not one).
  int first = take.range.firstnote;
  if (request.follow) {
    prepare_follower(request, mode);
    first = follower.first_note;
  }
  performance.cur_note = first;
  performance.cur_accomp = rate_control.first_accomp;
  forget_played_times(NAN);  // not yet played
  // The callback routes each hop itself, into its own buffers.
  vocoder_set_sink(HOP_SINK{});
  set_performance_mix(settings.mix[0], request.output_gain);
  rate_control.start_rate = request.start_rate;
  start_playback(mode == FOLLOW_MODE::LIVE ? LIVE_MODE : SYNTH_MODE, first);
}

void set_up() {
  // Prediction starts again from the network's prior.
  recall_all_belief_states();
  belief_queue_reset();
  performance_reset();
  set_io_offset(0);
  rt_log_reset();
}

void start_threads(const PERFORMANCE_REQUEST& request) {
  performance.playback_running = true;
  const bool realtime = request.realtime;
  performance.playback_thread = std::thread([realtime] {
    if (realtime) request_realtime("io", IO_PRIORITY);
    io_thread();
  });
  performance.recording_thread = std::thread([realtime, follow = request.follow] {
    if (realtime) request_realtime("decoder", DECODER_PRIORITY);
    record_thread(follow);
  });
}

bool take_lock() {
  bool expected = false;
  if (performance.live_lock.compare_exchange_strong(expected, true)) return true;
  log_line("live is locked");
  return false;
}

// The take's files are whole once its 8 kHz audio and parse are written;
// a disk that failed during the take leaves it as a recovered take of what
// reached the disk; anything else keeps the mark for the next start.
void finish_take_files(PERFORMANCE_END* end) {
  const char* disk = audio.solo_48k.status.load() == IO_DISK_STATUS ||
                             audio.orchestra_48o.status.load() == IO_DISK_STATUS
                         ? IO_DISK_STATUS
                         : nullptr;
  if (!disk && path_exists(take_file("raw")) && path_exists(take_file("times"))) {
    unmark_take_recording();
    return;
  }
  const int kept = keep_take_as_recovered(end->frames, disk ? "the disk failed while it was recorded"
                                                             : "its files could not be finished");
  end->recovered = kept >= 0;
  if (kept >= 0) end->frames = kept;
  log_line(end->recovered ? "take %s kept as recovered: %d frames"
                          : "take %s could not be finished; it is recovered at the next start",
           take.name, end->frames);
}

}  // namespace

bool begin_live_performance(const PERFORMANCE_REQUEST& request) {
  if (!take_lock()) return false;
  log_line("about to set cur_examp");
  try {
    if (!new_take_name()) stop_program("couldn't choose a take name in %s", take_folder().c_str());
    log_line("set cur_examp to %s", take.name);
    set_up();
    use_audio_device(request.device);
    // An entry of the data root that links out of it receives nothing.
    if (!stays_inside_data_root(take_folder()))
      stop_program("%s leads out of the data root %s; takes are not written there",
                   take_folder().c_str(), data_root().c_str());
    make_folders(take_folder());
    // The take is marked before its first block, so a cut-off take is found.
    set_performance_range(request.start_pos, request.end_pos);
    if (!mark_take_recording()) stop_program("couldn't start take %s", take.name);
    const bool ready = open_output(DEVICE_RATE) && open_input() && open_take_streams(settings.rate_48k);
    if (ready) {
      set_listening_signals(audio.recording.solo, audio.recording.orchestra, 0);
      prepare_playback(request, FOLLOW_MODE::LIVE);
      if (begin_sampling()) {
        start_threads(request);
        return true;
      }
    }
  } catch (const Stop&) {
    // logged; the device is released below
  }
  if (request.device) {
    stop_output();
    stop_sampling();
  }
  close_take_streams();
  discard_take();
  log_line("Couldn't access audio device.");
  performance.live_lock = false;
  return false;
}

bool begin_synthetic_performance(const PERFORMANCE_REQUEST& request) {
  if (!take_lock()) return false;
  try {
    set_up();
    use_audio_device(request.device);
    // The follower hears the take's 8 kHz recording; the room hears its ".48k".
    if (audio.recording.frames <= 0 && read_take_audio(take_file("raw")) < 0 &&
        convert_48k_to_8k(take_file("48k")) < 0)
      stop_program("couldn't read take %s", take.name);
    open_synthetic_soloist();
    if (open_output(DEVICE_RATE)) {
      set_listening_signals(audio.recording.solo, nullptr,
                            static_cast<int64_t>(audio.recording.frames) * FRAME_SAMPLES);
      prepare_playback(request, FOLLOW_MODE::SYNTH);
      if (begin_sampling()) {
        start_threads(request);
        return true;
      }
    }
  } catch (const Stop&) {
  }
  if (request.device) stop_output();
  close_take_streams();
  log_line("problem in begin_live");
  performance.live_lock = false;
  return false;
}

PERFORMANCE_END finish_performance(bool keep_partial, void (*between)()) {
  PERFORMANCE_END end;
  // The recording thread ends the performance; this thread keeps its own
  // work going meanwhile.
  while (performance.recording_thread.joinable() && !performance.done_recording.load() &&
         !performance.performance_interrupted.load()) {
    if (between) between();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (performance.recording_thread.joinable()) performance.recording_thread.join();
  if (performance.playback_thread.joinable()) performance.playback_thread.join();
  rt_log_drain();

  end.interrupted = performance.performance_interrupted.load(std::memory_order_acquire);
  end.status = performance.status_text.load();
  end.frames = performance.take_frames;
  if (end.interrupted == DEVICE_PROBLEM) log_line("%s", end.status);
  const bool live = rate_control.mode == LIVE_MODE;
  if (live && (end.interrupted == NOT_INTERRUPTED || keep_partial)) {
    background_run(align_after_take);
    end.aligned = background_wait(between) == 1;
    end.kept = true;
    if (!end.aligned) log_line("Couldn't match audio to score");
    finish_take_files(&end);
  } else if (live) {
    discard_take();
  }
  performance.live_lock = false;
  return end;
}
