// The main window's playing and rehearsing: playback of the take from the
// current note, and a live rehearsal with its delay, cue light, end and
// the take that follows.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "app/audio_devices.h"
#include "app/listening_training.h"
#include "app/players.h"
#include "app/rehearsal.h"
#include "app/rehearsal_plot.h"
#include "app/take_playback.h"
#include "engine/audio/audio_format.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/clock.h"
#include "engine/performance/device_callback.h"
#include "engine/performance/performance_state.h"
#include "engine/prediction/timing_ops.h"
#include "engine/takes/take_state.h"
#include "ui/dialogs/tmeters.h"
#include "ui/dialogs/tphasevocoder.h"
#include "ui/dialogs/tprogress.h"
#include "ui/dialogs/trange.h"
#include "ui/dialogs/tpatience.h"
#include "ui/dialogs/tsavepartialrehearsal.h"
#include "ui/forms.h"
#include "ui/messages.h"
#include "ui/mode_panel.h"
#include "ui/rehearsal_plot.h"
#include "ui/rehearsal_view.h"
#include "ui/piano_strip.h"
#include "ui/spectrogram_view.h"
#include "ui/tspect.h"

namespace {

const char* const NO_PLAYBACK_DEVICE =
    "Couldn't access audio device.  If using an external device, make sure it is connected to the "
    "computer";
const char* const NO_SOUND_CARD =
    "Couldn't access audio device.  Playing a take needs a sound card: choose one with "
    "Options > Set Audio Device";

// While the worker aligns a take the window keeps drawing; every handler
// that would touch the take sees the busy flag and returns.
void keep_window_alive() { QApplication::processEvents(QEventLoop::AllEvents, 50); }

}  // namespace

// Playback starts only with a take shown, nothing playing and no rehearsal or job running. The
// take is opened at play_start_frame before the device, so an unreadable take is reported first.
// view.playing is set only after both opens succeed, and PlayTimer then drives playTick.
void TSpect::PlayClick() {
  if (!view.take_loaded || view.playing || busy) return;
  opening_clip_stop();
  if (!window_playback_open(view, play_start_frame(view))) {
    show_message("Couldn't read take " + QString(take.name));
    return;
  }
  if (!take_playback_device_open()) {
    // Picks between the two messages above: a sound card that was chosen but would not open gets
    // the connection hint, and any other device gets told to choose a sound card.
    show_message(window_device_is_sound_card() ? NO_PLAYBACK_DEVICE : NO_SOUND_CARD);
    return;
  }
  view.playing = true;
  PlayTimer->start();
}

void TSpect::StopPlayClick() {
  if (!view.playing) return;
  PlayTimer->stop();
  take_playback_device_close();
  // The frame is read before view.playing is cleared, so PauseClick can turn stopped_frame_ into
  // the note under it.
  stopped_frame_ = window_playback_frame();
  view.playing = false;
  SpectBox->setPlayFrame(-1);
}

// Pause is Stop plus moving the current note to where playback stopped, so the next Play resumes
// from that note.
void TSpect::PauseClick() {
  if (!view.playing) return;
  StopPlayClick();
  view.current = note_at_frame(view, stopped_frame_);
  showCurrentNote();
}

// playTick runs on PlayTimer; when the feed reports nothing left, StopPlayClick closes the device
// and stops the timer.
void TSpect::playTick() {
  // The device asks for what is due; the end stops the timer.
  if (!take_playback_device_feed()) {
    StopPlayClick();
    return;
  }
  SpectBox->setPlayFrame(window_playback_frame());
}

void TSpect::setCueLight(bool on) {
  CueLight->setStyleSheet(on ? "background: qradialgradient(cx:0.5, cy:0.5, radius:0.6, fx:0.4, fy:0.4,"
                               " stop:0 #fff6a0, stop:1 #f0a000); border-radius: 11px; border: 1px solid #805000;"
                             : "background: #5a5a5a; border-radius: 11px; border: 1px solid #303030;");
}

void TSpect::setRehearsalButtons(bool can_begin, bool running) {
  BeginRehearsalButton->setEnabled(can_begin);
  StopRehearsalButton->setEnabled(running);
}

void TSpect::showRehearsalView(bool on) {
  // The display is emptied on hiding, so the next rehearsal does not show the last one's state
  // before its first liveTick.
  if (!on) LiveView->setDisplay(REHEARSAL_DISPLAY{});
  LiveView->setVisible(on);
  SpectBox->setVisible(!on);
  Piano->setVisible(!on);
}

// refreshStatus runs whether the range dialog was accepted or cancelled.
void TSpect::RangeButtonClick() {
  if (busy) return;
  // A chosen range puts the window into live mode.
  if (forms.range->exec() == QDialog::Accepted) EnterLiveMode();
  refreshStatus();
}

// Begin needs live mode, no playback, no job, and no performance still holding the live lock. The
// device is checked before anything changes, so a failure here leaves the window as it was.
void TSpect::PerformLiveClick() {
  if (busy || view.playing || !view.live_mode) return;
  if (performance.live_lock.load()) {
    log_line("live is locked");
    return;
  }
  std::string error;
  if (!rehearsal_device(&error)) {
    show_message(QString::fromStdString(error));
    return;
  }
  opening_clip_stop();
  prepare_window_mixer(selection().player);
  // busy blocks the other handlers during the delay. waiting_delay_ tells StopLiveClick and the
  // delay timer that the rehearsal has not started yet.
  busy = true;
  waiting_delay_ = true;
  setRehearsalButtons(false, true);
  PlotPanel->hide();
  // With delay_secs 3 and looping on pass 2, the status reads "Loop, pass 2. The rehearsal begins
  // in 3 s ...".
  QString waiting = settings.delay_secs > 0 ? QString("The rehearsal begins in %1 s ...").arg(settings.delay_secs)
                                           : QString("Rehearsal ...");
  // StopLiveClick leaves loop_pass_ at 0, so a fresh Begin counts from pass 1 again.
  if (loop_pass_ < 1) loop_pass_ = 1;
  if (practice.loop) waiting = QString("Loop, pass %1. ").arg(loop_pass_) + waiting;
  LiveView->setPassText(practice.loop ? QString("loop, pass %1").arg(loop_pass_) : QString());
  StatusLine->setText(waiting);
  showRehearsalView(true);
  LiveView->setWaitingText(waiting);
  // The delay runs on a timer, so that the window keeps answering.
  QTimer::singleShot(settings.delay_secs * 1000, this, [this] {
    if (waiting_delay_) beginRehearsalNow();
  });
}

// The device is asked for again because time passed during the delay. On failure, everything
// PerformLiveClick set is undone and Begin is offered again.
void TSpect::beginRehearsalNow() {
  waiting_delay_ = false;
  std::string error;
  const AUDIO_DEVICE* device = rehearsal_device(&error);
  if (!device || !start_rehearsal(device, true, practice)) {
    // If a device was found, the reason comes from rehearsal_device_failure; otherwise it is the
    // error text rehearsal_device gave.
    const QString why = QString::fromStdString(device ? rehearsal_device_failure() : error);
    showRehearsalView(false);
    busy = false;
    release_rehearsal_device();
    setRehearsalButtons(true, false);
    StatusLine->clear();
    show_message(why);
    return;
  }
  view.performing = true;
  StatusLine->setText(practice.loop ? QString("Loop, pass %1: any key stops the loop").arg(loop_pass_)
                                    : QString("Rehearsing: any key stops"));
  LiveTimer->start();
}

// loop_pass_ is zeroed first, so endRehearsal sees no further pass. When still in the delay, the
// state is undone here and the counter reset to 1; otherwise the running performance is stopped
// and endRehearsal does the rest.
void TSpect::StopLiveClick() {
  loop_pass_ = 0;  // a looped range stops too, even between passes
  if (waiting_delay_) {
    waiting_delay_ = false;
    showRehearsalView(false);
    busy = false;
    release_rehearsal_device();
    setRehearsalButtons(true, false);
    StatusLine->clear();
    loop_pass_ = 1;
    return;
  }
  if (performance.live_lock.load()) stop_performance();
}

void TSpect::liveTick() {
  const REHEARSAL_DISPLAY shown = rehearsal_display();
  setCueLight(shown.cue);
  LiveView->setDisplay(shown);
  // The level is capped at 1 and scaled to percent: 0.42 gives 42, and 1.3 gives 100.
  InputLevTrack->setValue(static_cast<int>(100 * std::min(1.0f, shown.level)));
  if (forms.Meters->isVisible()) forms.Meters->ShowLevel(input_level());
  // The end is checked after drawing, so the last frame of the rehearsal is shown before the view
  // is torn down.
  if (rehearsal_ending()) endRehearsal();
}

void TSpect::endRehearsal() {
  LiveTimer->stop();
  showRehearsalView(false);
  setCueLight(false);
  InputLevTrack->setValue(0);
  forms.Meters->ShowLevel(0);
  const int interrupted = performance.performance_interrupted.load();
  if (interrupted == DEVICE_PROBLEM) show_message(performance.status_text.load());
  bool keep = true;
  // Only an interrupted rehearsal asks whether to keep its audio; one that ran to its end is
  // always kept. The progress dialog opens only for a kept take, but End is called either way.
  if (interrupted != NOT_INTERRUPTED) keep = forms.SavePartialRehearsal->Ask();
  if (keep) forms.Progress->Begin("Parsing audio ... please wait", alignment_progress());
  // keep_window_alive lets the window redraw during alignment. busy is still true here, so
  // handlers return.
  const PERFORMANCE_END ended = finish_rehearsal(keep, keep_window_alive);
  forms.Progress->End();
  release_rehearsal_device();
  view.performing = false;
  busy = false;
  setRehearsalButtons(true, false);
  StatusLine->clear();
  // For example, after pass 2 with loop_goes_on true, the counter becomes 3; if it is false, or a
  // Stop set it to 0, the counter becomes 1.
  const bool again = loop_pass_ > 0 && loop_goes_on(practice, loop_pass_, ended);
  loop_pass_ = again ? loop_pass_ + 1 : 1;
  // A discarded take returns here, so no take is loaded and no further pass starts.
  if (!ended.kept) return;
  if (!ended.aligned) show_message("Couldn't match audio to score");
  // The new take, with what the rehearsal was like under it.
  LoadTake(QString(take.name));
  if (!again) return;
  // A looped range: the next pass over the same range, once this take shows.
  EnterLiveMode();
  QTimer::singleShot(0, this, &TSpect::PerformLiveClick);
}

void TSpect::SynthPerfClick() {
  if (busy || view.playing || !view.take_loaded) return;
  log_line("SynthPerf: the synthetic performance runs from tembrook-cli in this build");
}

void TSpect::OracleClick() {
  if (busy || view.playing || !view.take_loaded) return;
  log_line("Oracle: tembrook-cli oracle renders it in this build");
}

void TSpect::PhaseVocClick() {
  // The phase vocoder needs accompaniment notes; the training handlers below need solo notes.
  if (busy || view.playing || score.num_accomp == 0) return;
  forms.PhaseVocoder->exec();
}

void TSpect::MetersClick() {
  forms.Meters->show();
  forms.Meters->raise();
}

void TSpect::RetrainClick() {
  if (busy || view.playing || score.num_solo == 0) return;
  // progress is shared between the job and run_job's progress display. A false result from run_job
  // here means the job's lambda returned 0, and that is what triggers the message.
  std::atomic<float> progress{0};
  if (!run_job([&progress] { return retrain_timing_model(&progress).trained ? 1 : 0; },
               "Training prediction models ...", &progress))
    show_message("The timing model was not retrained: no take is listed as a training example.");
}

void TSpect::AccompTrainClick() {
  if (busy || view.playing || score.num_solo == 0) return;
  std::atomic<float> progress{0};
  if (!run_job([&progress] { return train_accompaniment(&progress).trained ? 1 : 0; },
               "Training the orchestra's own timing ...", &progress))
    show_message("The orchestra's timing could not be trained (see output.txt).");
}

void TSpect::BugCatchClick() {
  if (busy || view.playing || score.num_solo == 0) return;
  // The shown take's name is kept before the job; an empty name makes PieceReloaded show no take.
  // The outcome text is shown whether or not the job succeeded.
  const QString shown = view.take_loaded ? QString(take.name) : QString();
  std::atomic<float> progress{0};
  std::string outcome;
  run_job([&progress, &outcome] { return listening_training_job(&progress, &outcome); },
          "Training listening models ...", &progress);
  // The training read other pieces' scores into the model: this one again.
  if (load_selected_piece()) PieceReloaded(shown);
  show_message(QString::fromStdString(outcome));
}
