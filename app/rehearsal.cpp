/*
 * Runs a live rehearsal: rehearsal_device opens a file device playing a recording in as the
 * microphone when TEMBROOK_SOLOIST is set, else the window's sound card; start_rehearsal readies
 * the range's tables, the orchestra source, gain and practice aids and begins the performance; the
 * display functions poll the shared performance state; rehearsal_figures and rehearsal_ensemble
 * report afterwards. prepare_rehearsal loads a piece from a setup and resolves a soloist take, its
 * onsets and the range. The device and source stay in one file-scope REHEARSAL_OUTPUT until
 * release_rehearsal_device.
 */
#include "app/rehearsal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/audio_devices.h"
#include "app/live_options.h"
#include "app/startup.h"
#include "app/window_rules.h"
#include "engine/audio/audio_state.h"
#include "engine/audio/orchestra_source.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/audio/rate_control.h"
#include "engine/audio/stereo_mix.h"
#include "engine/audio/wav_export.h"
#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/measure/statistics.h"
#include "engine/measure/true_onsets.h"
#include "engine/performance/device_callback.h"
#include "engine/performance/performance_state.h"
#include "engine/prediction/prediction.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"
#include "engine/takes/take_state.h"
#include "platform/audio/device_choice.h"
#include "platform/audio/file_device.h"
#include "platform/audio/input_level.h"
#include "platform/audio/portaudio_device.h"

namespace {

// What a rehearsal plays on and from: the back-end chosen for it, open until
// released, and the orchestra source the vocoder reads while it runs.
struct REHEARSAL_OUTPUT {
  FILE_DEVICE file;
  bool file_open = false;
  PORTAUDIO_DEVICE card;
  bool card_open = false;
  // The vocoder is given a pointer to this source, so it must stay in place while a performance
  // runs.
  ORCHESTRA_SOURCE source;
};
// One instance: each rehearsal_device call first releases what the previous call opened.
REHEARSAL_OUTPUT output_of_rehearsal;

}  // namespace

float live_output_gain(const ORCHESTRA_AUDIO& orchestra, const MIX_MODE& mix) {
  int loudest = 0;
  // Widened to int before abs, so -32768 gives 32768 rather than overflowing.
  for (const int16_t s : orchestra.samples) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
  // An empty or silent recording keeps unit gain.
  if (orchestra.samples.empty() || loudest == 0) return 1;
  // With volume 1 and both inputs 1, the mix gives each channel's share per unit of input.
  MIX_MODE unit = mix;
  unit.volume = 1;
  // The mixer is linear: the loudest sample's share in the louder channel.
  const STEREO most = stereo_mix(1, 1, unit);
  const float share = std::max(std::fabs(most.left), std::fabs(most.right));
  return level_gain(share * loudest / 65536.0f, LIVE_PEAK_DBFS);
}

bool start_rehearsal(const AUDIO_DEVICE* device, bool realtime, const PRACTICE& aids) {
  if (score.num_solo == 0 || audio.orchestra.form == ORCHESTRA_NONE) return false;
  // The range's trees, the live options and the tables are readied before the source and request
  // are set up.
  build_trees_in_range(take.range.start, take.range.end);
  apply_live_options();
  prepare_performance_tables();
  REHEARSAL_OUTPUT& r = output_of_rehearsal;
  r.source = orchestra_source_of(audio.orchestra);
  vocoder_set_source(&r.source);
  PERFORMANCE_REQUEST request;
  request.start_pos = take.range.start;
  request.end_pos = take.range.end;
  request.device = device;
  request.realtime = realtime;
  request.output_gain = live_output_gain(audio.orchestra, settings.mix[0]);
  apply_practice(aids, &request);
  return begin_live_performance(request);
}

bool rehearsal_ending() {
  // A thread that is not joinable means no recording thread runs, so the rehearsal counts as
  // ending.
  return performance.done_recording.load() || performance.performance_interrupted.load() != 0 ||
         !performance.recording_thread.joinable();
}

PERFORMANCE_END finish_rehearsal(bool keep_partial, void (*between)()) {
  return finish_performance(keep_partial, between);
}

bool waiting_for_cue() {
  if (!performance.live_lock.load() || rehearsal_ending()) return false;
  const int awaited = performance.cur_note.load(std::memory_order_relaxed);  // the recording thread's
  if (awaited < 0 || awaited >= score.num_solo) return false;
  // A range the soloist opens: the orchestra holds silent until the first note.
  if (awaited == rate_control.first_solo_note && !rate_control.orchestra_first) return true;
  return score.solo[awaited].cue == 1;
}

float input_level() {
  const int32_t end = performance.captured_8k.load(std::memory_order_acquire);
  // Needs a full 512-sample frame captured, and an end inside the recording buffer, before the
  // last 512 samples are measured.
  if (end < 512 || end > RECORDING_SAMPLES) return 0;
  // The meter's own rule counts steps below full scale, 25 a decade; the
  // bar fills upwards.
  return 1.0f - meter_position(meter_level(frame_peak(audio.recording.solo + end - 512))) / 100.0f;
}

REHEARSAL_DISPLAY rehearsal_display() {
  REHEARSAL_DISPLAY d;
  // No performance running: the default display, with running false.
  if (!performance.live_lock.load()) return d;
  d.running = true;
  d.cue = waiting_for_cue();
  d.level = input_level();
  const int awaited = performance.cur_note.load(std::memory_order_relaxed);
  if (awaited < 0 || awaited >= score.num_solo) return d;
  // The score is fixed while a performance runs: its positions and pitches
  // are read here without a lock.
  const BAR_BEAT at = bar_beat(score.solo[awaited].wholerat);
  d.bar = at.bar;
  d.pass = at.pass;
  d.beat = at.beat;
  d.next_note = chord_names(score.solo[awaited].sounding, false);
  constexpr int SHOWN = 6;
  // At most the six notes before the awaited one, never before the range's first note: awaiting
  // note 10 with the range from note 7 shows notes 7 to 9. Notes whose names are empty are left
  // out, the rest joined by two spaces.
  for (int k = std::max(take.range.firstnote, awaited - SHOWN); k < awaited; ++k) {
    const std::string names = chord_names(score.solo[k].sounding, true);
    if (names.empty()) continue;
    if (!d.played.empty()) d.played += "  ";
    d.played += names;
  }
  return d;
}

const AUDIO_DEVICE* rehearsal_device(std::string* error) {
  release_rehearsal_device();
  REHEARSAL_OUTPUT& r = output_of_rehearsal;
  const char* soloist = std::getenv("TEMBROOK_SOLOIST");
  if (soloist && *soloist) {
    // A recording played in as the microphone.
    FILE_DEVICE_SETTINGS played_in;
    played_in.soloist = soloist;
    const char* paced = std::getenv("TEMBROOK_SOLOIST_PACED");
    // Paced unless the variable is exactly "0"; unset or any other value keeps pacing.
    played_in.paced = !(paced && std::string(paced) == "0");
    // The soloist comes in after the count-in, as a player would.
    played_in.soloist_start = -count_in_length(range_count_in(practice));
    file_device_init(&r.file, played_in);
    r.file_open = true;
    return &r.file.ops;
  }
  const std::vector<std::string> offered = offered_audio_devices();
  const std::string kept = read_device_choice(drivers_path()).chosen;
  if (jack_unreachable(kept, offered)) {
    *error = JACK_NOT_REACHABLE;
    return nullptr;
  }
  if (offered.size() < 2) {
    *error = NO_DEVICE_MESSAGE;
    return nullptr;
  }
  // The file device has no microphone, so live rehearsal insists on the window's sound card.
  if (!window_device_is_sound_card()) {
    *error = "The file device has no microphone: choose a sound card (Options > Set Audio Device).";
    return nullptr;
  }
  PORTAUDIO_DEVICE_SETTINGS card_settings;
  card_settings.device = window_device();
  portaudio_device_init(&r.card, card_settings);
  r.card_open = true;
  return &r.card.ops;
}

std::string rehearsal_device_failure() {
  const REHEARSAL_OUTPUT& r = output_of_rehearsal;
  if (r.file_open && !r.file.error.empty()) return r.file.error;
  return "Couldn't access audio device.";
}

void release_rehearsal_device() {
  REHEARSAL_OUTPUT& r = output_of_rehearsal;
  if (r.file_open) file_device_close(&r.file);
  r.file_open = false;
  if (r.card_open) portaudio_device_close(&r.card);
  r.card_open = false;
}

namespace {

// Whether `onsets` give a time to a solo note at or after `start`.
bool places_a_note_from(RAT start, const TRUE_ONSETS& onsets) {
  for (int k = 0; k < score.num_solo; ++k)
    if (rat_cmp(score.solo[k].wholerat, start) >= 0 && onsets.count(score.solo[k].name)) return true;
  return false;
}

}  // namespace

bool prepare_rehearsal(const REHEARSAL_SETUP& setup, PREPARED_REHEARSAL* prepared, std::string* failure) {
  // A copy of the setup's load, with listening, prediction and orchestra always turned on.
  PIECE_LOAD load = setup.piece;
  load.listening = load.prediction = load.orchestra = true;
  if (!load_piece(load, failure)) return false;
  if (score.num_solo == 0) {
    *failure = "the piece has no solo notes to follow";
    return false;
  }

  // A soloist named by its take (in this player's folder) brings its true
  // onsets, else its alignment's: on the whole take, they are the better
  // estimate than the new take's, whose audio runs on past a range.
  std::string soloist = setup.soloist;
  std::string truth_path = setup.truth;
  std::string ideal_path = setup.ideal;
  std::string soloist_take;
  // A soloist that is not a file but a name is_safe_name accepts, whose take has a "48k" file, is
  // read as a take: its "truth" is preferred over its "atm", its "ideal" used, each only when the
  // setup gave none, and the name becomes the take's "48k" path.
  if (!is_file(soloist) && is_safe_name(soloist) && is_file(take_file_of(soloist, "48k"))) {
    soloist_take = soloist;
    for (const char* ext : {"truth", "atm"})
      if (truth_path.empty() && is_file(take_file_of(soloist, ext))) truth_path = take_file_of(soloist, ext);
    if (ideal_path.empty() && is_file(take_file_of(soloist, "ideal"))) ideal_path = take_file_of(soloist, "ideal");
    soloist = take_file_of(soloist, "48k");
  }
  // An empty soloist passes; a non-empty one must be a regular file.
  if (!soloist.empty() && !is_file(soloist)) {
    // Something else in its place is a damaged file, not a missing one.
    *failure = path_exists(soloist)
                   ? "couldn't read the soloist recording " + soloist + ": it is not a regular file"
                   : "no soloist recording " + soloist;
    return false;
  }
  prepared->soloist = soloist;
  // The setup's column applies only to the setup's own truth file; a take's files are read with
  // the default.
  prepared->truth = truth_path.empty() ? TRUE_ONSETS{} : read_true_onsets(truth_path, truth_path == setup.truth ? setup.truth_column : "");
  prepared->truth_file = truth_path;
  prepared->ideal = ideal_path.empty() ? TRUE_ONSETS{} : read_true_onsets(ideal_path);
  // Without a range given, from the first solo note to the last accompaniment onset, or just the
  // start when there is none.
  prepared->start = score.solo[0].wholerat;
  prepared->end = score.num_accomp > 0 ? score.accomp[score.num_accomp - 1].wholerat : prepared->start;
  if (!setup.from.empty()) {
    prepared->start = string2wholerat(setup.from.c_str());
    prepared->end = string2wholerat(setup.to.c_str());
  }
  // A take heard from a later note starts where its onsets put the range.
  if (!soloist_take.empty() && rat_cmp(prepared->start, score.solo[0].wholerat) > 0 &&
      !places_a_note_from(prepared->start, prepared->truth)) {
    *failure = "take " + soloist_take + " has no true onsets and no alignment to find " +
               pos_string(prepared->start).c_str() +
               " in its audio: align it first (tembrook-cli align), or leave out --from";
    return false;
  }
  prepared->soloist_start_samples = soloist_start_samples(prepared->start, prepared->truth);
  set_performance_range(prepared->start, prepared->end);
  return true;
}

bool has_true_onsets(const PREPARED_REHEARSAL& prepared) {
  const std::string& file = prepared.truth_file;
  const std::string alignment = ".atm";
  // Onsets from an alignment (a file ending in ".atm") do not count as true ones: "take.atm" gives
  // false, "take.truth" true.
  return !prepared.truth.empty() &&
         !(file.size() >= alignment.size() && file.compare(file.size() - alignment.size(), alignment.size(), alignment) == 0);
}

int carry_true_onsets(const PREPARED_REHEARSAL& prepared, double soloist_from_secs, double take_secs) {
  const std::string path = take_file("truth");
  AtomicFile out;
  if (!out.open(path)) return -1;
  int written = 0;
  for (int k = 0; k < score.num_solo; ++k) {
    const auto onset = prepared.truth.find(score.solo[k].name);
    if (onset == prepared.truth.end()) continue;
    // Moved into the new take's time: an onset at 12.5 s with the soloist started at 10 s lands at
    // 2.5 s less one vocoder hop; ones before 0 or past the take are dropped.
    const double secs = onset->second - soloist_from_secs - VOCODER_HOP / double(DEVICE_RATE);
    if (secs < 0 || secs > take_secs) continue;
    std::fprintf(out.file(), "%s\t%6.3f\n", score.solo[k].name, secs);
    ++written;
  }
  // With nothing written the file is discarded and 0 returned; -1 means the file could not be
  // opened or committed.
  if (written == 0) {
    out.discard();
    return 0;
  }
  return out.commit() ? written : -1;
}

REHEARSAL_FIGURES rehearsal_figures() {
  REHEARSAL_FIGURES f;
  f.take = take.name;
  for (int k = take.range.firstnote; k <= take.range.lastnote && k < score.num_solo; ++k)
    f.notes_heard += score.solo[k].sounding.num > 0 && score.solo[k].heard;
  f.largest_callback_ms = performance.callback.max_callback_ns.load() * 1e-6;
  f.largest_callback_cpu_ms = performance.callback.max_callback_cpu_ns.load() * 1e-6;
  f.slowest_callback_cpu_ms = performance.callback.slowest_cpu_ns.load() * 1e-6;
  f.slowest_callback_minor_faults = performance.callback.slowest_minor_faults.load();
  f.slowest_callback_major_faults = performance.callback.slowest_major_faults.load();
  f.slowest_callback_preemptions = performance.callback.slowest_preemptions.load();
  for (int k = 0; k < HOP_PARTS; ++k) f.slowest_callback_part_ms[k] = performance.callback.slowest_part_ns[k].load() * 1e-6;
  f.largest_frame_ms = performance.max_frame_ns.load() * 1e-6;
  f.io_overruns = static_cast<long>(audio.solo_48k.overruns.load() + audio.orchestra_48o.overruns.load());
  std::vector<double> onset_to_rate_ms;
  // Only the filled slots are read, at most ONSET_TO_RATE_SLOTS even if more onsets were counted.
  const int32_t onsets = std::min(performance.onset_to_rate_count.load(), ONSET_TO_RATE_SLOTS);
  for (int32_t i = 0; i < onsets; ++i) onset_to_rate_ms.push_back(performance.onset_to_rate_ns[i] * 1e-6);
  if (!onset_to_rate_ms.empty()) {
    f.onsets_to_rate = onsets;
    f.onset_to_rate_median_ms = percentile(onset_to_rate_ms, 0.5);
    f.onset_to_rate_p99_ms = percentile(onset_to_rate_ms, 0.99);
  }
  return f;
}

ENSEMBLE_REPORT rehearsal_ensemble(const TRUE_ONSETS& truth, const ENSEMBLE_CLOCKS& clocks,
                                   const TRUE_ONSETS& ideal) {
  // The range's solo notes and rate_control's first and last accompaniment notes bound the report.
  return ensemble_report(truth, clocks, take.range.firstnote, take.range.lastnote, rate_control.first_accomp,
                         rate_control.last_accomp, ideal);
}
