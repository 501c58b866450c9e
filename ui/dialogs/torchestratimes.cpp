/*
 * Lets the user check and correct the orchestra recording's onset times on its spectrogram, play
 * from an onset, and save. Every button and most keys go through HandleKey: apply_key changes
 * `view` and returns what to do next. Open() loads `times` and records each note's fixed flag in
 * saved_fixed_. unsaved() compares the notes against that record and times.opened_frames. A
 * successful SaveClick renews both. Playback feeds the device from a 10 ms timer, and stopping
 * keeps the frame reached for pause and the jump key.
 */
#include "ui/dialogs/torchestratimes.h"

#include <QGridLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/take_playback.h"
#include "app/audio_devices.h"
#include "engine/score/positions.h"
#include "engine/core/clock.h"
#include "ui/forms.h"
#include "ui/messages.h"
#include "ui/note_buttons.h"
#include "ui/piano_strip.h"
#include "ui/spectrogram_view.h"
#include "ui/tspect.h"

namespace {

const char* const NO_PLAYBACK =
    "Couldn't access audio device.  Playing the orchestra needs a sound card: choose one with "
    "Options > Set Audio Device, and if it is an external device, make sure it is connected";

// With no main window form, nothing is busy.
bool window_busy() { return forms.Spect && forms.Spect->busy; }

}  // namespace

TOrchestraTimes::TOrchestraTimes(QWidget* parent) : QDialog(parent) {
  setObjectName("OrchestraTimes");
  setWindowTitle("Orchestra Note Times");
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  auto* buttons = new QGridLayout;
  const NOTE_BUTTONS nb = make_note_buttons("Play the orchestra from the current onset, a click at each line (p)", "Undo mark (u): the alignment places this onset again");
  ToolPlay = nb.play;
  StopButton = nb.stop;
  PauseButton = nb.pause;
  PreviousNoteButton = nb.previous_note;
  NextNoteButton = nb.next_note;
  MarkEarlierButton = nb.mark_earlier;
  MarkLaterButton = nb.mark_later;
  UndoMarkButton = nb.undo_mark;
  EditMeasJump = nb.measure;
  // eventFilter decides which of the box's keys stay in the box and which go to the view.
  EditMeasJump->installEventFilter(this);
  SaveButton = new QPushButton("Save");
  SaveButton->setToolTip("Write the orchestra's note times and learn its timing from them");
  CloseButton = new QPushButton("Close");
  // Return belongs to the measure box, never to a default button.
  for (QPushButton* b : {SaveButton, CloseButton}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
  }
  buttons->addWidget(ToolPlay, 0, 0);
  buttons->addWidget(StopButton, 0, 1);
  buttons->addWidget(PauseButton, 0, 2);
  buttons->addWidget(PreviousNoteButton, 0, 3);
  buttons->addWidget(NextNoteButton, 0, 4);
  buttons->addWidget(MarkEarlierButton, 0, 5);
  buttons->addWidget(MarkLaterButton, 0, 6);
  buttons->addWidget(UndoMarkButton, 0, 7);
  buttons->addWidget(EditMeasJump, 0, 8);
  buttons->setColumnStretch(9, 1);
  buttons->addWidget(SaveButton, 0, 10);
  buttons->addWidget(CloseButton, 0, 11);
  layout->addLayout(buttons);
  SpectBox = new SpectrogramView(&view);
  SpectBox->setToolTip("The orchestra recording: time runs left to right, pitch bottom to top; each line is "
                       "an accompaniment onset. Ctrl+wheel zooms in time; click a line to go to it.");
  layout->addWidget(SpectBox, 1);
  Piano = new PianoStrip;
  layout->addWidget(Piano);
  StatusLine = new QLabel;
  StatusLine->setObjectName("StatusLine");
  StatusLine->setWordWrap(true);
  layout->addWidget(StatusLine);
  play_timer_ = new QTimer(this);
  // Every 10 ms the timer feeds the device and moves the play line.
  play_timer_->setInterval(10);
  connect(play_timer_, &QTimer::timeout, this, &TOrchestraTimes::playTick);

  // A click sends the same key character as the keyboard, without Ctrl, so clicks and keys take
  // one path.
  auto key_button = [this](QToolButton* b, char key) {
    connect(b, &QToolButton::clicked, this, [this, key] { HandleKey(key, false); });
  };
  key_button(ToolPlay, 'p');
  key_button(StopButton, 's');
  key_button(PauseButton, 'w');
  key_button(PreviousNoteButton, 'b');
  key_button(NextNoteButton, 'f');
  key_button(MarkEarlierButton, 'l');
  key_button(MarkLaterButton, 'r');
  key_button(UndoMarkButton, 'u');
  connect(SaveButton, &QPushButton::clicked, this, &TOrchestraTimes::SaveClick);
  connect(CloseButton, &QPushButton::clicked, this, &TOrchestraTimes::reject);
  connect(SpectBox, &SpectrogramView::frameClicked, this, [this](int frame) {
    // Clicks are ignored while the main window is busy or the orchestra plays. They are also
    // ignored when they land before view.first or on the current note.
    if (window_busy() || view.playing) return;
    const int note = note_nearest_frame(view, frame);
    if (note < view.first || note == view.current) return;
    view.current = note;
    showCurrentNote();
  });
  resize(1100, 560);
}

bool TOrchestraTimes::Open() {
  std::string failure;
  if (!open_orchestra_times(&times, &failure)) {
    show_message(QString::fromStdString(failure));
    return false;
  }
  orchestra_view_reset(&view, &times);
  // saved_fixed_ matches times.notes one for one. unsaved() and SaveClick rely on that.
  saved_fixed_.clear();
  for (const SOLO_NOTE& n : times.notes) saved_fixed_.push_back(n.fixed);
  SpectBox->setSpectrogram(times.spectrogram);
  SpectBox->setEnabled(true);
  showCurrentNote();
  // As in the main window the measure box has the focus: digits go there,
  // every other key to the view.
  EditMeasJump->setFocus();
  return true;
}

bool TOrchestraTimes::unsaved() const {
  // This needs opened_frames and saved_fixed_ to be as long as notes, which Open() ensures. One
  // moved frame or one changed fixed flag counts as unsaved.
  for (size_t k = 0; k < times.notes.size(); ++k)
    if (times.notes[k].frame != times.opened_frames[k] || times.notes[k].fixed != saved_fixed_[k]) return true;
  return false;
}

void TOrchestraTimes::showCurrentNote() {
  // Outside first..last the status reads "Before the first onset" and the piano shows nothing.
  const bool in_range = view.current >= view.first && view.current <= view.last;
  QString text = "Before the first onset";
  if (in_range) {
    const SOLO_NOTE& n = times.notes[static_cast<size_t>(view.current)];
    Piano->setSounding(&n.sounding);
    // The spectrogram scrolls only to onsets after frame 0.
    if (n.frame > 0) SpectBox->ensureVisible(n.frame);
    // For example, current 4 of 120 notes reads "Onset 5 of 120: …".
    text = QString("Onset %1 of %2: %3, at %4 s%5")
               .arg(view.current + 1)
               .arg(view.num_notes)
               .arg(QString::fromStdString(bar_beat_text(n.wholerat)))
               .arg(frames_to_secs(n.frame), 0, 'f', 3)
               .arg(n.fixed ? " (placed by hand: aligning again keeps it)" : "");
  } else {
    Piano->setSounding(nullptr);
  }
  if (unsaved()) text += "  \u2014 not saved";
  StatusLine->setText(text);
  SpectBox->update();
}

bool TOrchestraTimes::HandleKey(int key, bool ctrl) {
  // busy is refreshed before each key, so apply_key sees the main window's present state.
  view.busy = window_busy();
  switch (apply_key(&view, key, ctrl)) {
    case KEY_IGNORED: return false;
    case KEY_REDRAW: showCurrentNote(); return true;
    case KEY_PLAY: PlayClick(); return true;
    case KEY_STOP: StopPlayClick(); return true;
    case KEY_PAUSE: PauseClick(); return true;
    case KEY_TO_STOPPED:
      // Jumps to the note at the frame where playback last stopped.
      view.current = note_at_frame(view, stopped_frame_);
      showCurrentNote();
      return true;
    // Consumed, with nothing done here.
    case KEY_STOP_PERFORMANCE: return true;
  }
  return false;
}

void TOrchestraTimes::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  // Ctrl+E is the only Ctrl key taken. Other keys go by the Latin-1 code of their first text
  // character, and keys with no text go on to QDialog.
  const bool used = ctrl && event->key() == Qt::Key_E ? HandleKey('e', true)
                    : !ctrl && !event->text().isEmpty() ? HandleKey(event->text().at(0).toLatin1(), false)
                                                        : false;
  if (!used) QDialog::keyPressEvent(event);
}

bool TOrchestraTimes::eventFilter(QObject* watched, QEvent* event) {
  if (watched != EditMeasJump || event->type() != QEvent::KeyPress) return false;
  // The box takes digits and its editing keys; Return jumps; every other
  // key is the view's, as in the main window.
  auto* key = static_cast<QKeyEvent*>(event);
  const int k = key->key();
  // Returning false leaves these keys to the line edit.
  if ((k >= Qt::Key_0 && k <= Qt::Key_9) || k == Qt::Key_Backspace || k == Qt::Key_Delete || k == Qt::Key_Left ||
      k == Qt::Key_Right || k == Qt::Key_Home || k == Qt::Key_End || k == Qt::Key_Tab || k == Qt::Key_Backtab)
    return false;
  if (k == Qt::Key_Return || k == Qt::Key_Enter) {
    bool ok = false;
    const int measure = EditMeasJump->text().toInt(&ok);
    EditMeasJump->clear();
    // A bad number, playback or a busy main window gives -1 and no jump. The box is cleared in
    // every case.
    const int note = ok && !view.playing && !window_busy() ? first_note_of_measure(view, measure) : -1;
    if (note >= 0) {
      view.current = note;
      showCurrentNote();
    }
    return true;
  }
  // Escape goes on to the dialog, which closes through reject().
  if (k == Qt::Key_Escape) return false;
  // Every other key is handled as if pressed on the form, then consumed.
  keyPressEvent(key);
  return true;
}

void TOrchestraTimes::PlayClick() {
  // Playing needs the take loaded, no playback already running and an idle main window.
  if (view.playing || window_busy() || !view.take_loaded) return;
  opening_clip_stop();
  // Playback opens at play_start_frame, after any opening clip has stopped.
  orchestra_playback_open(view, play_start_frame(view));
  if (!take_playback_device_open()) {
    // When the device fails, view.playing stays false and the timer doesn't start.
    show_message(NO_PLAYBACK);
    return;
  }
  view.playing = true;
  play_timer_->start();
}

void TOrchestraTimes::StopPlayClick() {
  if (!view.playing) return;
  play_timer_->stop();
  take_playback_device_close();
  // The frame reached is kept for pause and for the jump key.
  stopped_frame_ = window_playback_frame();
  view.playing = false;
  SpectBox->setPlayFrame(-1);
}

void TOrchestraTimes::PauseClick() {
  if (!view.playing) return;
  StopPlayClick();
  view.current = note_at_frame(view, stopped_frame_);
  showCurrentNote();
}

void TOrchestraTimes::playTick() {
  // When feeding stops working, playback stops, which also clears the play line.
  if (!take_playback_device_feed()) {
    StopPlayClick();
    return;
  }
  SpectBox->setPlayFrame(window_playback_frame());
}

void TOrchestraTimes::SaveClick() {
  if (window_busy()) return;
  // This does nothing when not playing.
  StopPlayClick();
  QString report;
  // The freeze is lifted as soon as the save returns, whatever its outcome.
  SpectBox->setFrozen(true);  // its measure numbers are the score's, which the job rewrites
  const bool saved = forms.Spect->SaveOrchestraTimes(times, &report);
  SpectBox->setFrozen(false);
  // Loading the piece again gave the main window the focus; the keys
  // belong here while this is open.
  activateWindow();
  EditMeasJump->setFocus();
  if (saved) {
    // After a save, the current frames and fixed flags become the new baseline, so unsaved() is
    // false.
    for (size_t k = 0; k < times.notes.size(); ++k) {
      times.opened_frames[k] = times.notes[k].frame;
      saved_fixed_[k] = times.notes[k].fixed;
    }
  }
  showCurrentNote();
  // The report replaces the status text just written. On failure it comes up as a message and the
  // "not saved" mark stays.
  if (saved) StatusLine->setText(report);
  else show_message(report);
}

void TOrchestraTimes::reject() {
  // While the main window is busy the form can't be closed at all, not even with Escape.
  if (window_busy()) return;
  StopPlayClick();
  if (unsaved()) {
    const auto answer = QMessageBox::question(this, "Orchestra Note Times",
                                              "Save the orchestra's note times you corrected?",
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    // Cancel keeps the form open.
    if (answer == QMessageBox::Cancel) return;
    if (answer == QMessageBox::Save) {
      SaveClick();
      if (unsaved()) return;  // not saved: the message said why
    }
  }
  QDialog::reject();
}
