#include "app/rehearsal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "app/startup.h"
#include "engine/audio/audio_state.h"
#include "engine/audio/orchestra_source.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/audio/rate_control.h"
#include "engine/core/log.h"
#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"
#include "engine/measure/true_onsets.h"
#include "engine/performance/device_callback.h"
#include "engine/performance/performance_state.h"
#include "engine/prediction/prediction.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"
#include "engine/takes/take_state.h"
#include "platform/audio/file_device.h"

namespace {
FILE_DEVICE file_device;
bool file_device_open = false;
ORCHESTRA_SOURCE source;
// The device of a rehearsal from a recording (the command line's).
FILE_DEVICE recording_device;
}  // namespace

bool start_rehearsal(const AUDIO_DEVICE* device) {
  if (score.num_solo == 0 || audio.orchestra.form == ORCHESTRA_NONE) return false;
  build_trees_in_range(take.range.start, take.range.end);
  prepare_performance_tables();
  source = orchestra_source_of(audio.orchestra);
  vocoder_set_source(&source);
  PERFORMANCE_REQUEST request;
  request.start_pos = take.range.start;
  request.end_pos = take.range.end;
  request.device = device;
  return begin_live_performance(request);
}

bool rehearsal_ending() {
  return performance.done_recording.load() || performance.performance_interrupted.load() != 0 ||
         !performance.recording_thread.joinable();
}

PERFORMANCE_END finish_rehearsal(bool keep_partial, void (*between)()) {
  performance.between = between;
  return finish_performance(keep_partial);
}

bool waiting_for_cue() {
  if (!performance.live_lock.load() || rehearsal_ending()) return false;
  const int awaited = performance.cur_note.load(std::memory_order_relaxed);  // the recording thread's
  return awaited >= 0 && awaited < score.num_solo && score.solo[awaited].cue == 1;
}

int rehearsal_measure() {
  if (!performance.live_lock.load()) return 0;
  const int awaited = performance.cur_note.load(std::memory_order_relaxed);
  if (awaited < 0 || awaited >= score.num_solo) return 0;
  return score.measure[measure_of(score.solo[awaited].wholerat)].number;
}

float input_level() {
  const int32_t end = performance.captured_8k.load(std::memory_order_acquire);
  if (end <= 0 || end > RECORDING_SAMPLES) return 0;
  int peak = 0;
  for (int32_t i = std::max(0, end - FRAME_SAMPLES_8K); i < end; ++i)
    peak = std::max(peak, std::abs(static_cast<int>(audio.recording.solo[i])));
  if (peak == 0) return 0;
  const double db = 20 * std::log10(peak / 32768.0);
  return static_cast<float>(std::clamp((db + 60) / 60, 0.0, 1.0));
}

const AUDIO_DEVICE* rehearsal_device(std::string* error) {
  release_rehearsal_device();
  const char* soloist = std::getenv("TEMBROOK_SOLOIST");
  if (!soloist || !*soloist) {
    *error = "No audio device: set TEMBROOK_SOLOIST to a recording to rehearse with the file device.";
    return nullptr;
  }
  FILE_DEVICE_SETTINGS settings;
  settings.soloist = soloist;
  const char* paced = std::getenv("TEMBROOK_SOLOIST_PACED");
  settings.paced = !(paced && std::string(paced) == "0");
  file_device_init(&file_device, settings);
  file_device_open = true;
  return &file_device.ops;
}

void release_rehearsal_device() {
  if (file_device_open) file_device_close(&file_device);
  file_device_open = false;
}

bool rehearse_recording(const RECORDING_REHEARSAL& request, RECORDING_REHEARSAL_REPORT* report,
                        std::string* failure,
                        const std::function<void(const RECORDING_REHEARSAL_REPORT&)>& started) {
  PIECE_LOAD load = request.piece;
  load.listening = load.prediction = load.orchestra = true;
  if (!load_piece(load, failure)) return false;
  if (score.num_solo == 0) {
    *failure = "the piece has no solo notes to follow";
    return false;
  }

  // A soloist named by its take (in this player's folder) brings its truth.
  std::string soloist = request.soloist;
  std::string truth_path = request.truth;
  if (!is_file(soloist) && is_safe_name(soloist) && is_file(take_file_of(soloist, "48k"))) {
    if (truth_path.empty() && is_file(take_file_of(soloist, "truth"))) truth_path = take_file_of(soloist, "truth");
    soloist = take_file_of(soloist, "48k");
  }
  if (!is_file(soloist)) {
    *failure = "no soloist recording " + request.soloist;
    return false;
  }
  TRUE_ONSETS truth;
  if (!truth_path.empty()) truth = read_true_onsets(truth_path);

  RAT start = score.solo[0].wholerat;
  RAT end = score.num_accomp > 0 ? score.accomp[score.num_accomp - 1].wholerat : start;
  if (!request.from.empty()) {
    start = string2wholerat(request.from.c_str());
    end = string2wholerat(request.to.c_str());
  }
  report->soloist = soloist;
  report->start = start;
  report->end = end;

  FILE_DEVICE_SETTINGS device_settings;
  device_settings.soloist = soloist;
  device_settings.output = request.output;
  device_settings.paced = request.paced;
  device_settings.buffer_samples = request.buffer_samples;
  device_settings.offset = request.offset_samples;
  // A rehearsal from the middle starts the soloist's recording a second
  // before the range's first note, as a player would come in.
  device_settings.soloist_start = soloist_start_samples(start, truth);
  file_device_init(&recording_device, device_settings);

  // The delay before a performance, as the settings ask.
  std::this_thread::sleep_for(std::chrono::seconds(settings.delay_secs));
  set_performance_range(start, end);
  if (!start_rehearsal(&recording_device.ops)) {
    file_device_close(&recording_device);
    *failure = "Couldn't access audio device.";
    return false;
  }
  if (started) started(*report);
  if (request.stop_after_secs > 0) {
    // The user's stop, once the device has played that long.
    while (recording_device.device_samples.load() < request.stop_after_secs * DEVICE_RATE &&
           !performance.done_recording.load())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop_performance();
  }
  report->ended = finish_rehearsal(true, nullptr);
  file_device_close(&recording_device);

  report->take = take.name;
  report->largest_callback_ms = callback_device.max_callback_ns.load() * 1e-6;
  report->largest_frame_ms = performance.max_frame_ns.load() * 1e-6;
  report->late_buffers = static_cast<long>(recording_device.late_buffers.load());
  report->io_overruns = static_cast<long>(audio.solo_48k.overruns.load() + audio.orchestra_48o.overruns.load());
  // The orchestra is heard one regrouped block plus the device's offset
  // after the output time line says.
  ENSEMBLE_CLOCKS clocks;
  clocks.heard_after = (VOCODER_HOP + request.offset_samples) / double(DEVICE_RATE);
  clocks.soloist_from = device_settings.soloist_start / double(DEVICE_RATE);
  report->ensemble = ensemble_report(truth, clocks, take.range.firstnote, take.range.lastnote,
                                     rate_control.first_accomp, rate_control.last_accomp);
  return true;
}
