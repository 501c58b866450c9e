/*
 * Runs one sound-card test at a time for the set-up dialogs. setup_test_start resets the shared
 * run, sets the mixer and starts the recorder, which plays a sound for the feedback and room
 * tests. setup_test_poll takes in each newly recorded frame's peak and, for the calibration, steps
 * the microphone volume. setup_test_stop polls a last time, stops the recorder and turns the peaks
 * into a result. All of this lives in the file-scope `setup`, whose run is reset after every stop
 * or failed start; only the loudness quantile outlasts a run, for the feedback test after it.
 */
#include "app/sound_setup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <random>

#include "app/settings_files.h"
#include "engine/audio/audio_format.h"
#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/read_file.h"
#include "engine/listening/player_models.h"
#include "engine/listening/take_spectrum.h"
#include "platform/audio/alsa_mixer.h"
#include "platform/audio/level_recorder.h"

namespace {

// 48 kHz samples per analysis frame.
constexpr int FRAME_48K = FRAME_SAMPLES * 6;
// The room test's noise: uniform, a tenth of full scale.
constexpr int NOISE_AMPLITUDE = 3277;

// State of the one test running, rebuilt by each start, failed start and stop; `test` stays NONE
// until the recorder has started.
struct SETUP_RUN {
  SETUP_TEST test = SETUP_TEST::NONE;
  std::string device;
  std::string mixer;
  int length = 0;  // frames it runs at most
  // Whether the recorder was given a sound to play; only the feedback and room tests give it one.
  bool playing = false;
  std::vector<float> peaks;  // one per frame taken in
  // Per-step measurements: read from the calibration file for the sound check, or filled by the
  // calibration's polls with each step's summed energy.
  float levels[MIC_STEPS] = {};
  // The calibration's running sum over the counted frames of the current step, cleared each time
  // the step is stored.
  double step_energy = 0;
};

// The set-up's tests: one at a time, as the recorder's buffers are large;
// the loudness test's quantile stays for the feedback test that follows.
struct SOUND_SETUP {
  LEVEL_RECORDER recorder;
  SETUP_RUN run;
  // The last loudness test's 0.9 quantile, or 0 when none succeeded; kept across runs for the
  // feedback test.
  float audio_quantile = 0;
};
SOUND_SETUP setup;

}  // namespace

// Reads the file as native-order 16-bit samples: an odd trailing byte is dropped, and a file of
// fewer than two bytes counts as a failure.
bool read_balance_check(std::vector<int16_t>* samples) {
  std::string bytes;
  if (!read_text_file(install_data_dir() + "balance_check.48k", &bytes)) return false;
  samples->resize(bytes.size() / 2);
  std::memcpy(samples->data(), bytes.data(), samples->size() * 2);
  return !samples->empty();
}

namespace {

// The quiet room, then the noise.
std::vector<int16_t> room_test_sound() {
  // The whole sound starts as silence, so the first ROOM_QUIET_FRAMES frames stay zero while the
  // recorder hears the room alone.
  std::vector<int16_t> sound(static_cast<size_t>(ROOM_QUIET_FRAMES + ROOM_NOISE_FRAMES) * FRAME_48K, 0);
  // A fixed seed makes every room test play the same noise.
  std::minstd_rand random(1);
  std::uniform_int_distribution<int> noise(-NOISE_AMPLITUDE, NOISE_AMPLITUDE);
  for (size_t i = static_cast<size_t>(ROOM_QUIET_FRAMES) * FRAME_48K; i < sound.size(); ++i)
    sound[i] = static_cast<int16_t>(noise(random));
  return sound;
}

// A peak of 0.05 gives 20·log10(0.5/0.05) = 20 dB and a peak of 0.5 gives 0 dB; a peak of zero or
// below is infinitely far below.
float decibels_below_full_scale(float peak) { return peak > 0 ? 20 * std::log10(0.5f / peak) : INFINITY; }

// The frames' peaks from `from` up to `to`, their 0.9 quantile.
float quantile_of(int from, int to) {
  // Both ends are clamped to the frames taken in, and `to` never falls below `from`: with 100
  // peaks, 135 to 219 becomes the empty range 100 to 100.
  from = std::clamp(from, 0, static_cast<int>(setup.run.peaks.size()));
  to = std::clamp(to, from, static_cast<int>(setup.run.peaks.size()));
  return peak_quantile(std::vector<float>(setup.run.peaks.begin() + from, setup.run.peaks.begin() + to));
}

void room_result(SETUP_RESULT* result) {
  // A few frames at either end may hold the stream's start or the noise
  // arriving late through the output's buffering.
  const int quiet_from = 4, quiet_to = std::min(result->frames, ROOM_QUIET_FRAMES) - 2;
  // With a full run quiet_to is 125 − 2 = 123, so the spectrum uses frames 4 to 122; a run shorter
  // than the quiet part plus the noise counts as stopped early.
  if (result->frames < ROOM_QUIET_FRAMES + ROOM_NOISE_FRAMES || quiet_to <= quiet_from) {
    result->message = "The room test stopped before it was over.";
    return;
  }
  // The spectrum is taken from the recorder's `solo_8k` samples over the quiet frames only, so the
  // noise played later does not enter it.
  const std::vector<float> spectrum = room_spectrum(setup.recorder.solo_8k.data() + quiet_from * FRAME_SAMPLES,
                                                    quiet_to - quiet_from);
  // An empty spectrum is taken as a silent microphone.
  if (spectrum.empty()) {
    result->message = "The microphone gave only silence: is it connected and switched on?";
    return;
  }
  result->room_db = decibels_below_full_scale(quantile_of(quiet_from, quiet_to));
  // The first 10 noise frames are skipped, as the noise reaches the microphone late; the quantile
  // covers frames 135 to 218.
  const float heard = quantile_of(ROOM_QUIET_FRAMES + 10, ROOM_QUIET_FRAMES + ROOM_NOISE_FRAMES);
  // The difference of the two dB values is 20·log10(played/heard): noise heard at a tenth of its
  // played peak gives 20 dB.
  result->return_db = decibels_below_full_scale(heard) - decibels_below_full_scale(sample_to_float(NOISE_AMPLITUDE));
  log_line("room noise %.1f dB below full scale, noise played returns %.1f dB below itself", result->room_db,
           result->return_db);
  // The spectrum is written before `ok` is set, so a failed write leaves the result failed, with
  // the path in its message.
  if (!write_room_background(spectrum)) {
    result->message = "couldn't write " + room_background_path();
    return;
  }
  log_line("created %s", room_background_path().c_str());
  result->ok = true;
}

}  // namespace

// A test still running is stopped first and its result dropped. The run is then rebuilt, so each
// failure below leaves `test` at NONE with no recorder started.
bool setup_test_start(SETUP_TEST test, const std::string& device, std::string* why) {
  if (setup.run.test != SETUP_TEST::NONE) setup_test_stop("");
  setup.run = SETUP_RUN{};
  setup.run.device = device;
  setup.run.mixer = mixer_for_device(device);
  std::vector<int16_t> play;
  switch (test) {
    case SETUP_TEST::NONE:
      // NONE returns false without setting `why`.
      return false;
    case SETUP_TEST::LOUDNESS:
      setup.run.length = LOUDNESS_FRAMES;
      break;
    case SETUP_TEST::FEEDBACK:
      if (!read_balance_check(&play)) {
        *why = "Couldn't access audio test file";
        return false;
      }
      setup.run.length = static_cast<int>(play.size() * 2 / 3072);
      break;
    case SETUP_TEST::SOUND_CHECK:
      if (!read_calibration(device, setup.run.levels)) {
        *why = "The microphone's volume steps are not calibrated for " + device + " yet.";
        return false;
      }
      // The sound check records at a fixed 10 % volume; the chosen percent is set only at the
      // stop.
      set_mic_volume(setup.run.mixer, 0.10f);
      setup.run.length = LOUDNESS_FRAMES;
      break;
    case SETUP_TEST::CALIBRATION: {
      // Steps the mixer cannot set would all measure alike, and the sound
      // check would then choose nonsense.
      std::vector<MIXER_CONTROL> controls;
      if (!read_mixer_controls(setup.run.mixer, &controls) || mic_volume_plan(controls, 1.0f).empty()) {
        *why = NO_MIC_VOLUME;
        return false;
      }
      // The calibration starts at step 0; setup_test_poll sets each later step once the step
      // before it is complete, over MIC_STEPS × (3 + 20) frames in all.
      set_mic_volume(setup.run.mixer, index2micvol(0) / 100.0f);
      setup.run.length = MIC_STEPS * (CALIBRATION_SETTLE + CALIBRATION_MEASURED);
      break;
    }
    case SETUP_TEST::ROOM:
      play = room_test_sound();
      setup.run.length = ROOM_QUIET_FRAMES + ROOM_NOISE_FRAMES;
      break;
  }
  setup.run.playing = !play.empty();
  setup.run.peaks.reserve(static_cast<size_t>(setup.run.length));
  // The recorder is asked for 10 frames beyond the run's length; the poll never takes in more than
  // `length`.
  if (!recorder_start(&setup.recorder, device, setup.run.length + 10, std::move(play))) {
    log_line("%s", setup.recorder.stream.error.c_str());
    *why = SAMPLING_PROBLEM;
    setup.run = SETUP_RUN{};
    return false;
  }
  // `test` is set only once the recorder has started, so setup_test_running() is false after any
  // failed start.
  setup.run.test = test;
  return true;
}

SETUP_PROGRESS setup_test_poll() {
  SETUP_PROGRESS p;
  p.test = setup.run.test;
  if (setup.run.test == SETUP_TEST::NONE) return p;
  const int ready = std::min(recorder_frames(setup.recorder), setup.run.length);
  constexpr int STEP = CALIBRATION_SETTLE + CALIBRATION_MEASURED;
  // Starts after the last frame already taken in, so each frame's peak is pushed once however
  // often the dialog polls.
  for (int f = static_cast<int>(setup.run.peaks.size()); f < ready; ++f) {
    setup.run.peaks.push_back(recorder_frame_peak(setup.recorder, f));
    if (setup.run.test != SETUP_TEST::CALIBRATION) continue;
    // Each step is 23 frames: the first 3 after a volume change are not summed, the other 20 are.
    if (f % STEP >= CALIBRATION_SETTLE) setup.run.step_energy += recorder_frame_energy(setup.recorder, f);
    // On a step's last frame its energy is stored and the next volume set: at f = 22 step 0 is
    // stored and step 1 set, at f = 45 step 1 is stored; no volume follows the last step.
    if (f % STEP == STEP - 1) {
      const int step = f / STEP;
      setup.run.levels[step] = static_cast<float>(setup.run.step_energy);
      setup.run.step_energy = 0;
      if (step + 1 < MIC_STEPS) set_mic_volume(setup.run.mixer, index2micvol(step + 1) / 100.0f);
    }
  }
  p.frames = static_cast<int>(setup.run.peaks.size());
  // A zero length counts as done.
  p.done = setup.run.length > 0 ? static_cast<float>(p.frames) / setup.run.length : 1;
  p.level = setup.run.peaks.empty() ? INFINITY : meter_level(setup.run.peaks.back());
  // Ended by reaching the length or by the recorder dying; `test` stays set until setup_test_stop.
  const bool ended = p.frames >= setup.run.length || !recorder_alive(&setup.recorder);
  p.running = !ended;
  return p;
}

// Still true after a test ended by itself, until it is stopped.
bool setup_test_running() { return setup.run.test != SETUP_TEST::NONE; }

SETUP_RESULT setup_test_stop(const std::string& player) {
  // A last poll takes in the frames recorded since the dialog's last poll.
  setup_test_poll();
  SETUP_RESULT result;
  result.test = setup.run.test;
  if (setup.run.test == SETUP_TEST::NONE) return result;
  // Read before stopping, so an empty run can tell a recorder that failed from one that heard
  // nothing.
  const bool alive = recorder_alive(&setup.recorder);
  recorder_stop(&setup.recorder);
  result.frames = static_cast<int>(setup.run.peaks.size());
  if (result.frames == 0) {
    result.message = alive ? "Nothing was recorded." : SAMPLING_PROBLEM;
    setup.run = SETUP_RUN{};
    return result;
  }
  switch (setup.run.test) {
    case SETUP_TEST::NONE:
      break;
    case SETUP_TEST::LOUDNESS:
      result.quantile = quantile_of(0, result.frames);
      log_line("audio_quantile = %f", result.quantile);
      // A quantile below 1e-10 fails and clears the kept quantile, so a following feedback test
      // fails too.
      if (result.quantile < 1e-10f) {
        result.message = NOT_STRONG_ENOUGH;
        setup.audio_quantile = 0;
      } else {
        setup.audio_quantile = result.quantile;
        result.ok = true;
      }
      break;
    case SETUP_TEST::FEEDBACK:
      result.quantile = quantile_of(0, result.frames);
      // The score is computed even when no loudness result is kept; the result is then marked
      // failed.
      result.score = feedback_score(setup.audio_quantile, result.quantile);
      log_line("feedback_quantile = %f score = %f", result.quantile, result.score);
      result.ok = setup.audio_quantile > 0;
      if (!result.ok) result.message = NOT_STRONG_ENOUGH;
      break;
    case SETUP_TEST::SOUND_CHECK:
      result.quantile = quantile_of(0, result.frames);
      result.mic_percent = sound_check_percent(setup.run.levels, result.quantile);
      // A negative percent fails with nothing written. The player's file is written before the
      // mixer is set, so a failed write leaves the volume at 10 %.
      if (result.mic_percent < 0) {
        result.message = NOT_STRONG_ENOUGH;
      } else if (!write_mic_level(player, result.mic_percent)) {
        result.message = "couldn't write the microphone level of " + player;
      } else {
        log_line("mic lev = %d", result.mic_percent);
        set_mic_volume(setup.run.mixer, result.mic_percent / 100.0f);
        result.ok = true;
      }
      break;
    case SETUP_TEST::CALIBRATION:
      // Only a run that reached its full length is written; a stopped one keeps the old
      // calibration.
      if (result.frames < setup.run.length) {
        result.message = "The calibration stopped before it was over.";
      } else if (!write_calibration(setup.run.device, setup.run.levels)) {
        result.message = "couldn't write " + calibration_path();
      } else {
        log_line("record thread finished");
        result.ok = true;
      }
      break;
    case SETUP_TEST::ROOM:
      room_result(&result);
      break;
  }
  // Both this path and the empty-run return reset the run, so `test` is NONE after every stop.
  setup.run = SETUP_RUN{};
  return result;
}

float loudness_quantile() { return setup.audio_quantile; }

std::string calibration_path() { return data_root() + "mic_calibration.dat"; }

// The first line must name exactly `device`, followed by MIC_STEPS numbers. A missing file,
// another device or a short list returns false, possibly with part of `levels` already
// overwritten.
bool read_calibration(const std::string& device, float levels[MIC_STEPS]) {
  std::istringstream in = text_stream(calibration_path());
  std::string kept_device;
  if (!std::getline(in, kept_device) || kept_device != device) return false;
  for (int i = 0; i < MIC_STEPS; ++i)
    if (!(in >> levels[i])) return false;
  return true;
}

// The device name goes on its own line, then the levels on one line separated by spaces; %g keeps
// six significant digits. Success is whatever the AtomicFile's commit reports.
bool write_calibration(const std::string& device, const float levels[MIC_STEPS]) {
  AtomicFile out;
  if (!out.open(calibration_path())) return false;
  std::fprintf(out.file(), "%s\n", device.c_str());
  for (int i = 0; i < MIC_STEPS; ++i) std::fprintf(out.file(), "%g%s", levels[i], i + 1 < MIC_STEPS ? " " : "\n");
  return out.commit();
}

std::string room_background_path() { return measured_background_path(); }

bool write_room_background(const std::vector<float>& spectrum) {
  AtomicFile out;
  // A spectrum of any size other than NUM_BINS is refused before the file is opened.
  if (spectrum.size() != NUM_BINS || !out.open(room_background_path())) return false;
  // %.9g keeps enough digits for each float to read back exactly.
  for (float v : spectrum) std::fprintf(out.file(), "%.9g\n", v);
  return out.commit();
}
