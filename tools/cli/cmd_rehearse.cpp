// tembrook-cli rehearse: a whole rehearsal. The file device plays the
// soloist's recording into the live path as a microphone would, or, with
// --live, the sound card listens to the microphone; the orchestra follows;
// the take is written and aligned; the report compares when the orchestra
// sounded each note it shares with the soloist with when the soloist truly
// played it.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/rehearsal.h"
#include "app/take_training.h"
#include "engine/audio/audio_format.h"
#include "engine/audio/wav_export.h"
#include "engine/core/atomic_file.h"
#include "engine/core/clock.h"
#include "engine/core/paths.h"
#include "engine/listening/alignment.h"
#include "engine/measure/recording_offset.h"
#include "engine/audio/audio_state.h"
#include "engine/core/settings.h"
#include "engine/performance/performance_state.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"
#include "engine/takes/take_state.h"
#include "platform/audio/file_device.h"
#include "platform/audio/input_level.h"
#include "platform/audio/portaudio_device.h"
#include "tools/cli/args.h"
#include "tools/cli/commands.h"
#include "tools/cli/ensemble_report.h"
#include "tools/cli/level_meter.h"
#include "tools/cli/piece_arg.h"
#include "tools/cli/progress.h"
#include "tools/cli/sound_card.h"

namespace {

bool parse_int(const std::string& text, long lo, long hi, long* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

volatile std::sig_atomic_t interrupted = 0;
void on_interrupt(int) { interrupted = 1; }

// The waiting thread's work during a live rehearsal: Ctrl+C is the user's
// stop; on a terminal, ten times a second, the cue light, the input meter
// and each note as the follower decides it.
void live_between() {
  if (interrupted) stop_performance();
  static auto next_show = std::chrono::steady_clock::now();
  static int shown_note = -1;
  if (!isatty(STDOUT_FILENO) || std::chrono::steady_clock::now() < next_show) return;
  next_show = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  const int32_t frame = performance.current_frame.load(std::memory_order_relaxed);
  // The callback publishes the 8 kHz position after the samples below it.
  const int32_t written = performance.captured_8k.load(std::memory_order_acquire);
  const float level = written >= 512 ? meter_level(frame_peak(audio.recording.solo + written - 512))
                                     : meter_level(0);
  // Acquire: the notes before it are decided.
  const int note = performance.cur_note.load(std::memory_order_acquire);
  if (shown_note < 0) shown_note = note;
  for (; shown_note < note && shown_note < score.num_solo; ++shown_note) {
    const SOLO_NOTE& n = score.solo[shown_note];
    if (n.heard)
      std::printf("\r  heard  %-16s at %7.2f s%45s\n", pos_string(n.wholerat).c_str(), n.online_onset_secs, "");
    else
      std::printf("\r  missed %-16s%56s\n", pos_string(n.wholerat).c_str(), "");
  }
  std::printf("\r%6.1f s  %s  %s  next %-12s", frames_to_secs(std::max(0, frame)), meter_bar(level).c_str(),
              waiting_for_cue() ? "[cue: waiting for you]" : "                      ",
              note < score.num_solo ? pos_string(score.solo[note].wholerat).c_str() : "end");
  std::fflush(stdout);
}

// The waiting thread's work during a rehearsal on the file device: on a
// terminal, a running line with the time played and the note the
// follower awaits; then the alignment's share done.
ProgressLine* running_line = nullptr;

void file_between() {
  if (interrupted) stop_performance();
  static auto next_show = std::chrono::steady_clock::now();
  if (!running_line || !running_line->shown() || std::chrono::steady_clock::now() < next_show) return;
  next_show = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  if (rehearsal_ending()) {
    running_line->bar(alignment.progress.load(std::memory_order_relaxed), "aligning the take");
    return;
  }
  const int32_t frame = performance.current_frame.load(std::memory_order_relaxed);
  const int note = performance.cur_note.load(std::memory_order_relaxed);
  char line[160];
  std::snprintf(line, sizeof line, "%6.1f s  awaiting %s", frames_to_secs(std::max(0, frame)),
                note < score.num_solo ? pos_string(score.solo[note].wholerat).c_str() : "the end");
  running_line->text(line);
}

// What keeps `path` from being written as the rehearsal's WAV; "" when
// nothing does. Asked before the rehearsal, so that it is not lost after.
std::string cannot_write(const std::string& path) {
  if (is_folder(path)) return path + " is a folder";
  AtomicFile probe;
  if (!probe.open(path, "wb")) return "couldn't create " + path + ": " + std::strerror(errno);
  probe.discard();
  return "";
}

// Where the soloist's recording began in a live take that heard it, on the
// device's clock (the take's first block was dropped); false when it is not
// in the take.
bool live_soloist_from(const std::string& soloist, double* from_secs) {
  std::vector<int16_t> take_48k, known;
  std::string error;
  int64_t at = 0;
  if (!read_soloist_file(take_file("48k"), &take_48k, &error) || !read_soloist_file(soloist, &known, &error) ||
      !locate_recording(take_48k, known, &at))
    return false;
  std::printf("the soloist's recording begins at sample %lld of the take\n", static_cast<long long>(at));
  *from_secs = -static_cast<double>(at + VOCODER_HOP) / DEVICE_RATE;
  return true;
}

}  // namespace

int cmd_rehearse(const std::vector<std::string>& words) {
  Args args(words, {"paced", "live", "train", "count-in", "loop"});
  const auto soloist_word = args.option("soloist");
  const bool live = args.flag("live");
  if (const std::string why =
          args.problem(1, 1, {"soloist", "from", "to", "paced", "out", "truth", "truth-column", "ideal", "player",
                              "buffer", "offset", "stop-after", "live", "device", "train", "instrument", "count-in",
                              "count-in-bpm", "practice-tempo", "loop", "passes"});
      !why.empty())
    return usage_error("rehearse", why);
  if (!soloist_word && !live) return usage_error("rehearse", "--soloist FILE|TAKE or --live is needed");
  if (args.option("from").has_value() != args.option("to").has_value())
    return usage_error("rehearse", "--from and --to go together");
  if (args.option("truth-column") && !args.option("truth"))
    return usage_error("rehearse", "--truth-column names a column of the --truth table");
  if (live && (args.flag("paced") || args.option("out") || args.option("offset")))
    return usage_error("rehearse", "--paced, --out and --offset are for the file device, not --live");
  if (!live && args.option("device")) return usage_error("rehearse", "--device is for --live");
  long buffer = 1024, offset = 2048, stop_after = 0;
  if (args.option("buffer") && !parse_int(*args.option("buffer"), 1, 16384, &buffer))
    return usage_error("rehearse", "--buffer takes a number of samples from 1 to 16384");
  if (args.option("offset") && !parse_int(*args.option("offset"), 0, 48000, &offset))
    return usage_error("rehearse", "--offset takes a number of samples from 0 to 48000");
  if (args.option("stop-after") && !parse_int(*args.option("stop-after"), 1, 100000, &stop_after))
    return usage_error("rehearse", "--stop-after takes a whole number of seconds");
  PRACTICE aids;
  aids.count_in = args.flag("count-in") || args.option("count-in-bpm");
  long bpm = 0, percent = 100;
  if (args.option("count-in-bpm") &&
      !parse_int(*args.option("count-in-bpm"), MIN_COUNT_IN_BPM, MAX_COUNT_IN_BPM, &bpm))
    return usage_error("rehearse", "--count-in-bpm takes beats a minute from " + std::to_string(MIN_COUNT_IN_BPM) +
                                       " to " + std::to_string(MAX_COUNT_IN_BPM));
  if (args.option("practice-tempo") &&
      !parse_int(*args.option("practice-tempo"), MIN_PRACTICE_PERCENT, 100, &percent))
    return usage_error("rehearse", "--practice-tempo takes a percentage of the written tempo from " +
                                       std::to_string(MIN_PRACTICE_PERCENT) + " to 100");
  aids.count_in_bpm = static_cast<int>(bpm);
  aids.tempo_percent = static_cast<int>(percent);
  aids.loop = args.flag("loop") || args.option("passes");
  long passes = 0;
  if (args.option("passes") && !parse_int(*args.option("passes"), 1, 10000, &passes))
    return usage_error("rehearse", "--passes takes a number of passes from 1");
  aids.passes = static_cast<int>(passes);
  if (aids.loop && args.option("out"))
    return usage_error("rehearse", "--out writes one rehearsal; export-wav writes any pass of a loop");
  const std::string out = args.option("out").value_or("");
  if (!out.empty()) {
    if (const std::string why = cannot_write(out); !why.empty()) {
      std::fprintf(stderr, "rehearse: %s\n", why.c_str());
      return 1;
    }
  }

  // No sound card, nothing loaded and nothing written.
  std::string device_name;
  if (live && !live_device("rehearse", args, &device_name)) return 1;

  REHEARSAL_SETUP setup;
  if (!resolve_piece("rehearse", args.positional()[0], &setup.piece.folder, &setup.piece.tag) ||
      !resolve_player("rehearse", args, "default", &setup.piece.player) ||
      !resolve_instrument("rehearse", args, &setup.piece.instrument))
    return 1;
  setup.soloist = soloist_word.value_or("");
  setup.truth = args.option("truth").value_or("");
  setup.truth_column = args.option("truth-column").value_or("");
  setup.ideal = args.option("ideal").value_or("");
  setup.from = args.option("from").value_or("");
  setup.to = args.option("to").value_or("");
  PREPARED_REHEARSAL prepared;
  std::string failure;
  if (!prepare_rehearsal(setup, &prepared, &failure)) {
    std::fprintf(stderr, "rehearse: %s\n", failure.c_str());
    return 1;
  }
  if (!prepared.soloist.empty()) {
    const int soloist_rate = soloist_file_rate(prepared.soloist);
    if (soloist_rate == 0) {
      std::fprintf(stderr, "rehearse: couldn't read the soloist's recording %s\n", prepared.soloist.c_str());
      return 1;
    }
    if (soloist_rate != DEVICE_RATE)
      std::printf("the soloist's recording is at %d Hz: converted to 48000 Hz as import-take converts it\n",
                  soloist_rate);
  }
  const std::string& tag = setup.piece.tag;
  const std::string& player = setup.piece.player;
  if (live) prepare_mixer(device_name, player);

  FILE_DEVICE_SETTINGS device_settings;
  device_settings.soloist = prepared.soloist;
  device_settings.paced = args.flag("paced");
  device_settings.buffer_samples = static_cast<int>(buffer);
  device_settings.offset = static_cast<int32_t>(offset);
  // The soloist comes in after the count-in, as a player would.
  const COUNT_IN_PLAN count_in = range_count_in(aids);
  device_settings.soloist_start = prepared.soloist_start_samples - count_in_length(count_in);
  static FILE_DEVICE device;
  file_device_init(&device, device_settings);
  static PORTAUDIO_DEVICE card;
  PORTAUDIO_DEVICE_SETTINGS card_settings;
  card_settings.device = device_name;
  card_settings.frames_per_buffer = args.option("buffer") ? static_cast<int>(buffer) : 0;
  portaudio_device_init(&card, card_settings);

  // Ctrl+C is the user's stop: of a live rehearsal, and of every loop.
  interrupted = 0;
  if (live || aids.loop) std::signal(SIGINT, on_interrupt);
  PERFORMANCE_END ended;
  // One rehearsal of the range: its take, report and training; the status
  // the command ends with.
  const auto rehearse_once = [&]() -> int {
    // The delay before a performance, as the settings ask.
    std::this_thread::sleep_for(std::chrono::seconds(settings.delay_secs));
    // A file device run as fast as the machine goes has no time to keep: its
    // threads ask for no real-time scheduling.
    if (count_in.beats > 0)
      std::printf("count-in: %d clicks at %.0f a minute\n", count_in.beats, 60 / count_in.beat_secs);
    if (!start_rehearsal(live ? &card.ops : &device.ops, live || device_settings.paced, aids)) {
      const std::string& why = live ? card.stream.error : device.error;
      std::fprintf(stderr, "rehearse: Couldn't access audio device.%s%s\n", why.empty() ? "" : " ", why.c_str());
      file_device_close(&device);
      ended = PERFORMANCE_END{};
      ended.interrupted = DEVICE_PROBLEM;
      return 1;
    }
    const std::string start = pos_string(prepared.start).c_str(), end = pos_string(prepared.end).c_str();
    if (live)
      std::printf("live rehearsal of %s by %s from %s to %s on %s (Ctrl+C stops; the take is kept)\n"
                  "the orchestra is heard %s\n",
                  tag.c_str(), player.c_str(), start.c_str(), end.c_str(), device_name.c_str(),
                  export_gain_text(20 * std::log10(live_output_gain(audio.orchestra, settings.mix[0])),
                                   LIVE_PEAK_DBFS)
                      .c_str());
    else
      std::printf("rehearsal of %s by %s from %s to %s, soloist %s (%s, buffer %ld, offset %ld)\n", tag.c_str(),
                  player.c_str(), start.c_str(), end.c_str(), prepared.soloist.c_str(),
                  device_settings.paced ? "paced" : "fast", buffer, offset);
    std::fflush(stdout);
    std::optional<ProgressLine> running;
    if (!live) {
      running_line = &running.emplace("rehearse");
    }
    if (stop_after > 0) {
      // The user's stop, once the device has played that long.
      const auto played = [&] { return live ? card.stream.frames.load() : device.device_samples.load(); };
      while (played() < stop_after * DEVICE_RATE && !performance.done_recording.load() &&
             !performance.performance_interrupted.load()) {
        live ? live_between() : file_between();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (!performance.done_recording.load()) stop_performance();
    }
    ended = finish_rehearsal(true, live ? live_between : file_between);
    running_line = nullptr;
    running.reset();
    file_device_close(&device);
    if (live && isatty(STDOUT_FILENO)) std::printf("\n");

    const REHEARSAL_FIGURES figures = rehearsal_figures();
    std::printf("take %s: %d frames (%.2f s)%s\n", figures.take.c_str(), ended.frames, frames_to_secs(ended.frames),
                ended.aligned && !ended.recovered ? ", aligned" : "");
    if (ended.interrupted == DEVICE_PROBLEM && std::strcmp(ended.status, IO_DISK_STATUS) == 0) {
      // No report: the orchestra's timing over a take the disk cut short
      // would read as a result.
      for (const IO_BUFF* io : {&audio.solo_48k, &audio.orchestra_48o})
        if (io->error)
          std::fprintf(stderr, "rehearse: couldn't write %s: %s\n", io->path.c_str(),
                       std::strerror(io->error));
      if (ended.recovered)
        std::fprintf(stderr,
                     "rehearse: %s: take %s keeps the %.2f s that reached the disk and is listed as "
                     "recovered\n",
                     ended.status, figures.take.c_str(), frames_to_secs(ended.frames));
      else
        std::fprintf(stderr,
                     "rehearse: %s: what reached the disk of take %s is kept and becomes a recovered "
                     "take at the next start, once there is room\n",
                     ended.status, figures.take.c_str());
      return 2;
    }
    if (ended.interrupted == STOPPED_BY_USER) std::printf("stopped by the user; the take is kept\n");
    int status = ended.interrupted == DEVICE_PROBLEM ? 2 : 0;
    if (!out.empty() && ended.frames > 0) {
      // What the room heard, as export-wav writes the take: one mix everywhere.
      std::atomic<float> progress{0};
      std::string why;
      double gain_db = 0;
      bool exported;
      {
        ProgressLine line("rehearse: writing " + out);
        exported = run_showing_progress(
            line, [&] { return export_take_wav(take_folder(), figures.take, out, settings.mix[1], &progress, &why, &gain_db); },
            [&] { return progress.load(std::memory_order_relaxed); });
      }
      if (exported)
        std::printf("wrote %s (%s)\n", out.c_str(), export_gain_text(gain_db).c_str());
      else {
        std::fprintf(stderr, "rehearse: %s\n", why.c_str());
        status = std::max(status, 1);
      }
    }
    // Stopped by the user before the first note: nothing went wrong.
    if (figures.notes_heard == 0 && ended.interrupted != STOPPED_BY_USER) {
      std::fflush(stdout);
      std::fprintf(stderr, "rehearse: no note was heard: %s; the orchestra waited for the first note\n",
                   live ? "is the microphone on and loud enough? (tembrook-cli mic-test)"
                        : "the soloist's recording is silent, or not this range of the piece");
      if (ended.interrupted == DEVICE_PROBLEM) std::fprintf(stderr, "rehearse: %s\n", ended.status);
      return std::max(status, 1);
    }
    const int32_t device_offset = live ? card.stream.input_latency + card.stream.output_latency : int32_t(offset);
    if (live)
      std::printf("device buffers %d to %d samples, xruns %lld (%lld underflows, %lld overflows), offset %d samples\n",
                  card.stream.smallest_buffer.load(), card.stream.largest_buffer.load(),
                  static_cast<long long>(pa_stream_xruns(card.stream)),
                  static_cast<long long>(card.stream.underflows.load()),
                  static_cast<long long>(card.stream.overflows.load()), device_offset);
    std::printf("largest callback %.3f ms, largest frame %.3f ms, late buffers %ld, io overruns %ld\n",
                figures.largest_callback_ms, figures.largest_frame_ms, static_cast<long>(device.late_buffers.load()),
                figures.io_overruns);
    if (figures.onsets_to_rate > 0)
      std::printf("solo onset to new rate: median %.3f ms, p99 %.3f ms (%d onsets)\n",
                  figures.onset_to_rate_median_ms, figures.onset_to_rate_p99_ms, figures.onsets_to_rate);
    // The orchestra is heard one regrouped block plus the device's offset
    // after the output time line says.
    ENSEMBLE_CLOCKS clocks;
    clocks.heard_after = (VOCODER_HOP + device_offset) / double(DEVICE_RATE);
    clocks.soloist_from = device_settings.soloist_start / double(DEVICE_RATE);
    TRUE_ONSETS truth = prepared.truth;
    if (live) {
      // A known recording played into the microphone: the truth is its own.
      if (!prepared.soloist.empty() && !live_soloist_from(prepared.soloist, &clocks.soloist_from)) {
        std::printf("the soloist's recording was not found in the take; the report uses the alignment\n");
        truth.clear();
      }
      if (prepared.soloist.empty()) truth.clear();
    }
    if (!truth.empty()) std::printf("the soloist's onsets from %s\n", prepared.truth_file.c_str());
    // True onsets go on with the new take, so that it can be measured too.
    if (!live && has_true_onsets(prepared)) {
      const int carried = carry_true_onsets(prepared, clocks.soloist_from, ended.frames * 0.032);
      if (carried < 0)
        std::fprintf(stderr, "rehearse: couldn't write %s\n", take_file("truth").c_str());
      else if (carried > 0)
        std::printf("true onsets of %d notes carried on to take %s\n", carried, figures.take.c_str());
    }
    TRUE_ONSETS ideal = prepared.ideal;
    if (truth.empty()) ideal.clear();  // the ideal shares the truth's clock
    print_ensemble_report(stdout, rehearsal_ensemble(truth, clocks, ideal));
    if (args.flag("train")) {
      // As saving the rehearsal with its alignment verified and marked as a
      // training example: the take joins the list and the model is retrained.
      if (!ended.aligned) {
        std::fprintf(stderr, "rehearse: the take could not be aligned; it is not used for training\n");
        return 1;
      }
      const TIMING_TRAINING_REPORT report = train_on_verified_take(figures.take);
      std::printf("trained the timing model of %s on %zu takes; wrote %s\n", player.c_str(),
                  report.examples.size(), report.written.c_str());
    }
    if (ended.interrupted == DEVICE_PROBLEM) std::fprintf(stderr, "rehearse: %s\n", ended.status);
    return status;
  };

  int status = 0;
  for (int pass = 1;; ++pass) {
    if (aids.loop) {
      std::printf("loop, pass %d%s\n", pass,
                  aids.passes > 0 ? (" of " + std::to_string(aids.passes)).c_str() : " (Ctrl+C stops the loop)");
      std::fflush(stdout);
      // Each pass opens the device anew; a recording is played in again from its start.
      file_device_init(&device, device_settings);
      portaudio_device_init(&card, card_settings);
    }
    // A pass that went wrong (no note heard, say) ends the loop with its message.
    const int once = rehearse_once();
    status = std::max(status, once);
    if (once != 0 || interrupted || !loop_goes_on(aids, pass, ended)) break;
  }
  if (live || aids.loop) std::signal(SIGINT, SIG_DFL);
  return status;
}
