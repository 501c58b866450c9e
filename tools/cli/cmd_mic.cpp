// tembrook-cli mic-test and sound-check: the microphone set up.
//
// mic-test runs the two tests of the microphone and speaker set-up: how loud
// the soloist comes in (step 1), then how much of the orchestra leaks into
// the microphone while "balance_check.48k" plays (step 2), scored from red
// to green. sound-check picks the microphone volume for a player (kept in
// "mic_level.dat") from a recording at 10 % and the calibration of the
// mixer's steps.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/settings_files.h"
#include "app/sound_setup.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"
#include "platform/audio/alsa_mixer.h"
#include "platform/audio/input_level.h"
#include "platform/audio/level_recorder.h"
#include "platform/audio/pa_stream.h"
#include "tools/cli/args.h"
#include "tools/cli/commands.h"
#include "tools/cli/level_meter.h"
#include "tools/cli/piece_arg.h"
#include "tools/cli/sound_card.h"

namespace {

struct TEST_RUN {
  // Filled by record in frame order; peak_quantile later reduces it to one level.
  std::vector<float> peaks;  // one per frame
  bool ok = false;
};

// Records until `frames` frames, the user's stop, or the end of what plays;
// the meter every 5 frames on a terminal.
TEST_RUN record(const std::string& device, int frames, std::vector<int16_t> play = {}) {
  TEST_RUN run;
  // Static, so every call reuses the same recorder object. recorder_stop ends each run before the
  // next recorder_start.
  static LEVEL_RECORDER recorder;
  const bool playing = !play.empty();
  if (!recorder_start(&recorder, device, frames, std::move(play))) return run;
  const bool terminal = isatty(STDOUT_FILENO);
  watch_for_stop();
  int frame = 0;
  // While playing, the loop ends once the playback has finished; frame > 0 keeps it from ending
  // before any frame has come in. Without playback, it ends on the user's stop. Either way it also
  // ends when the frame limit is reached.
  while (frame < frames && !(playing ? !recorder_playing(recorder) && frame > 0 : stop_asked())) {
    if (!recorder_alive(&recorder)) break;
    const int ready = recorder_frames(recorder);
    // Catches up on every frame the recorder has ready, up to the limit, so no peak is skipped
    // between sleeps.
    for (; frame < ready && frame < frames; ++frame) {
      run.peaks.push_back(recorder_frame_peak(recorder, frame));
      if (terminal && frame % 5 == 0) {
        std::printf("\r  %s  %5.1f s ", meter_bar(meter_level(run.peaks.back())).c_str(), frames_to_secs(frame));
        std::fflush(stdout);
      }
    }
    // During playback the user's stop is checked here, since the loop condition only checks the
    // end of playback.
    if (playing && stop_asked()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  stop_watch_end();
  if (terminal) std::printf("\n");
  // A run counts as good if the recorder is still alive, the limit was reached, or any peak was
  // read. A device that dies partway through still gives a usable run.
  run.ok = recorder_alive(&recorder) || frame >= frames || !run.peaks.empty();
  recorder_stop(&recorder);
  return run;
}

int frames_of(const Args& args, int otherwise) {
  // --seconds can only shorten the recording. For example, "5" gives min(otherwise,
  // secs_to_frames(5)), while 0, a negative value or text (atof gives 0) keep the default.
  if (!args.option("seconds")) return otherwise;
  const double secs = std::atof(args.option("seconds")->c_str());
  return secs > 0 ? std::min(otherwise, static_cast<int>(secs_to_frames(secs))) : otherwise;
}

bool parse(const std::vector<std::string>& words, const std::vector<std::string>& flags, Args* args,
           const char* command) {
  *args = Args(words, flags);
  std::vector<std::string> known = {"player", "device", "seconds"};
  known.insert(known.end(), flags.begin(), flags.end());
  if (const std::string why = args->problem(0, 0, known); !why.empty()) {
    usage_error(command, why);
    return false;
  }
  return true;
}

}  // namespace

int cmd_mic_test(const std::vector<std::string>& words) {
  Args args({}, {});
  if (!parse(words, {}, &args, "mic-test")) return 2;
  std::string player, device;
  if (!resolve_player("mic-test", args, "default", &player)) return 1;
  if (!live_device("mic-test", args, &device)) return 1;
  // The mixer is set up for this player before either step records.
  prepare_mixer(device, player);

  std::printf("Step 1, loudness: play as loudly as you will play%s.\n",
              isatty(STDIN_FILENO) ? "; Enter stops (60 s at most)" : "");
  std::fflush(stdout);
  const TEST_RUN loud = record(device, frames_of(args, LOUDNESS_FRAMES));
  if (!loud.ok) {
    std::fprintf(stderr, "Problem accessing audio device for sampling\n");
    return 1;
  }
  const float audio_quantile = peak_quantile(loud.peaks);
  log_line("audio_quantile = %f", audio_quantile);
  std::printf("loudness: %zu frames, 0.9 quantile of the peaks %.5f (%.1f dB below full scale)\n", loud.peaks.size(),
              audio_quantile, audio_quantile > 0 ? 20 * std::log10(0.5 / audio_quantile) : INFINITY);
  // Practically silent input stops the test before the feedback step, which divides by this level.
  if (audio_quantile < 1e-10f) {
    std::fprintf(stderr, "%s\n", NOT_STRONG_ENOUGH);
    return 1;
  }

  std::vector<int16_t> orchestra;
  if (!read_balance_check(&orchestra)) {
    std::fprintf(stderr, "Couldn't access audio test file\n");
    return 1;
  }
  // The length of the step in frames comes from the sample count: 153600 samples give
  // 153600*2/3072 = 100 frames.
  const int test_frames = static_cast<int>(orchestra.size() * 2 / 3072);
  std::printf("Step 2, feedback: the orchestra plays for %.1f s; keep silent.\n", frames_to_secs(test_frames));
  std::fflush(stdout);
  // The orchestra samples are moved into the recorder, which plays them while recording. The run
  // ends when the playback does.
  const TEST_RUN leak = record(device, test_frames, std::move(orchestra));
  if (!leak.ok) {
    std::fprintf(stderr, "Couldn't access audio device.\n");
    return 1;
  }
  const float feedback_quantile = peak_quantile(leak.peaks);
  const float score = feedback_score(audio_quantile, feedback_quantile);
  // ln of the ratio of the two levels: 0.2 against 0.05 gives ln 4, about 1.39 nepers. With no
  // leak at all the value is infinity.
  const double nepers = feedback_quantile > 0 ? std::log(audio_quantile / feedback_quantile) : INFINITY;
  std::printf("feedback: the soloist is %.2f nepers louder than the orchestra in the microphone\n", nepers);
  std::printf("%s  score %.2f\n", feedback_bar(score).c_str(), score);
  std::printf("mic-test: audio_quantile=%g feedback_quantile=%g score=%.3f\n", audio_quantile, feedback_quantile,
              score);
  return 0;
}

namespace {

// Each of the 28 steps in turn: the energies of 20 frames added up.
bool calibrate(const std::string& device, const std::string& mixer, float levels[MIC_STEPS]) {
  // In each step the first SETTLE frames are recorded but not counted, so the level can settle
  // after the volume change. Only the MEASURED frames after them add to the energy.
  constexpr int SETTLE = CALIBRATION_SETTLE, MEASURED = CALIBRATION_MEASURED;
  std::printf("Calibrating the microphone's 28 volume steps (%.0f s): keep a steady sound going.\n",
              frames_to_secs(MIC_STEPS * (SETTLE + MEASURED)));
  std::fflush(stdout);
  static LEVEL_RECORDER recorder;
  // Sized for every step, with ten frames to spare, so a single recording covers the whole
  // calibration.
  if (!recorder_start(&recorder, device, MIC_STEPS * (SETTLE + MEASURED) + 10)) return false;
  int frame = 0;
  for (int step = 0; step < MIC_STEPS; ++step) {
    // index2micvol gives a percentage; the mixer takes a fraction of 1.
    set_mic_volume(mixer, index2micvol(step) / 100.0f);
    double energy = 0;
    const int until = frame + SETTLE + MEASURED;
    for (; frame < until; ++frame) {
      // Waits until the frame has been recorded. If the recorder dies, it is stopped and
      // calibration fails with no levels written.
      while (recorder_frames(recorder) <= frame) {
        if (!recorder_alive(&recorder)) {
          recorder_stop(&recorder);
          return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      // until - frame counts the frames left in this step, so only the last MEASURED frames add
      // their energy.
      if (until - frame <= MEASURED) energy += recorder_frame_energy(recorder, frame);
    }
    levels[step] = static_cast<float>(energy);
  }
  recorder_stop(&recorder);
  log_line("record thread finished");
  // A failed write does not fail calibration: the levels are still used for this run.
  if (!write_calibration(device, levels))
    std::fprintf(stderr, "couldn't write %s; the calibration holds for this run only\n", calibration_path().c_str());
  return true;
}

}  // namespace

int cmd_sound_check(const std::vector<std::string>& words) {
  Args args({}, {});
  if (!parse(words, {"calibrate"}, &args, "sound-check"))
    return 2;
  std::string player, device;
  if (!resolve_player("sound-check", args, "default", &player)) return 1;
  if (!live_device("sound-check", args, &device)) return 1;
  prepare_mixer(device, player);
  const std::string mixer = mixer_for_device(device);
  std::vector<MIXER_CONTROL> controls;
  // A mixer with no microphone volume does not stop the check. A level is still picked and saved,
  // but set_mic_volume cannot apply it.
  if (!read_mixer_controls(mixer, &controls) || mic_volume_plan(controls, 1.0f).empty())
    std::printf("The mixer %s has no microphone volume: the level chosen is kept but cannot be set.\n",
                mixer.c_str());
  float levels[MIC_STEPS];
  // With --calibrate, the stored calibration is never read. Without it, calibration runs only when
  // read_calibration fails.
  if ((args.flag("calibrate") || !read_calibration(device, levels)) && !calibrate(device, mixer, levels)) {
    std::fprintf(stderr, "Problem accessing audio device for sampling\n");
    return 1;
  }
  // The test recording is made at 10 % volume, the level that sound_check_percent takes as its
  // starting point.
  set_mic_volume(mixer, 0.10f);
  std::printf("Press Record... play mezzo forte for several seconds%s.\n",
              isatty(STDIN_FILENO) ? ", then press Enter" : "");
  std::fflush(stdout);
  const TEST_RUN run = record(device, frames_of(args, LOUDNESS_FRAMES));
  if (!run.ok) {
    std::fprintf(stderr, "Problem accessing audio device for sampling\n");
    return 1;
  }
  // A negative percent means the recording was too weak to pick a level.
  const int percent = sound_check_percent(levels, peak_quantile(run.peaks));
  if (percent < 0) {
    std::fprintf(stderr, "%s\n", NOT_STRONG_ENOUGH);
    return 1;
  }
  // The path shown in the messages; write_mic_level does the writing itself.
  const std::string kept = data_root() + "audio/" + player + "/mic_level.dat";
  if (!write_mic_level(player, percent)) {
    std::fprintf(stderr, "sound-check: couldn't write %s\n", kept.c_str());
    return 1;
  }
  log_line("created %s", kept.c_str());
  // The chosen level is applied right away as well as saved.
  set_mic_volume(mixer, percent / 100.0f);
  std::printf("sound-check: microphone level %d %% for %s, kept in %s\n", percent, player.c_str(),
              kept.c_str());
  return 0;
}
