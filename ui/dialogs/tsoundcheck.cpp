/*
 * Runs the microphone sound check. Record starts a SetupRunner test, and Stop or closing the
 * dialog stops it. The runner reports back through ended(). Each Record click asks calibrated()
 * which test to run: a sound card without a calibration first gets a CALIBRATION run, and the next
 * Record runs the SOUND_CHECK. The runner drives the Level bar itself. The dialog only swaps the
 * prompt and the status line, and switches which of the two buttons is enabled.
 */
#include "ui/dialogs/tsoundcheck.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/audio_devices.h"
#include "ui/dialogs/tmiccontrols.h"
#include "ui/messages.h"

namespace {
constexpr const char* ASK =
    "Hit \"Record\" and play at a mezzo forte level for several seconds.  Then hit \"Stop.\"";
constexpr const char* CALIBRATE =
    "First the microphone's 28 volume steps are measured on this sound card (about 21 s): hit \"Record\" and "
    "keep a steady sound going, a long note or a hum, until it stops by itself.";

// True only when the current device is a sound card and read_calibration succeeds for it. The
// levels it fills are thrown away; only success matters. It is asked again on every show and every
// Record, so a calibration finished in between is seen.
bool calibrated() {
  float levels[MIC_STEPS];
  return window_device_is_sound_card() && read_calibration(window_device(), levels);
}
}  // namespace

TSoundCheck::TSoundCheck(QWidget* parent) : QDialog(parent) {
  setObjectName("SoundCheck");
  setWindowTitle("Sound Check");
  auto* layout = new QVBoxLayout(this);
  Text = new QLabel(ASK);
  Text->setWordWrap(true);
  layout->addWidget(Text);
  Level = new QProgressBar;
  Level->setRange(0, 100);
  Level->setTextVisible(false);
  Level->setToolTip("The microphone's level: full scale at the right");
  layout->addWidget(Level);
  Status = new QLabel;
  Status->setWordWrap(true);
  layout->addWidget(Status);
  auto* row = new QHBoxLayout;
  RecordButton = new QPushButton("Record");
  StopButton = new QPushButton("Stop");
  row->addStretch(1);
  row->addWidget(RecordButton);
  row->addWidget(StopButton);
  layout->addLayout(row);
  setMinimumWidth(380);
  // The runner gets the Level bar to drive. Its results reach the dialog only through this lambda,
  // which calls ended().
  runner_ = new SetupRunner(this, Level, [this](const SETUP_RESULT& r) { ended(r); });
  connect(RecordButton, &QPushButton::clicked, this, &TSoundCheck::RecordClick);
  connect(StopButton, &QPushButton::clicked, this, &TSoundCheck::StopClick);
  enable(true);
}

void TSoundCheck::showEvent(QShowEvent* event) {
  // Devices that are not sound cards never need calibrating, so they get the plain prompt. Only a
  // sound card without a calibration gets the CALIBRATE prompt.
  Text->setText(calibrated() || !window_device_is_sound_card() ? ASK : CALIBRATE);
  Status->clear();
  QDialog::showEvent(event);
}

void TSoundCheck::enable(bool idle) {
  RecordButton->setEnabled(idle);
  StopButton->setEnabled(!idle);
}

void TSoundCheck::RecordClick() {
  const bool calibrating = !calibrated();
  // If the runner refuses to start, the buttons and the status line stay as they were.
  if (!runner_->start(calibrating ? SETUP_TEST::CALIBRATION : SETUP_TEST::SOUND_CHECK)) return;
  Status->setText(calibrating ? "Measuring the volume steps: keep the sound going ..." : "Recording ...");
  enable(false);
}

void TSoundCheck::StopClick() { runner_->stop(); }

// Every outcome re-enables Record first. A failure shows the runner's message and keeps the dialog
// open. A finished calibration switches the prompt to ASK, so the next Record runs the sound
// check. Only a successful sound check closes the dialog and then reports the chosen percentage.
void TSoundCheck::ended(const SETUP_RESULT& r) {
  enable(true);
  Status->clear();
  if (!r.ok) {
    show_message(QString::fromStdString(r.message));
    return;
  }
  if (r.test == SETUP_TEST::CALIBRATION) {
    Text->setText(ASK);
    Status->setText("The volume steps are measured.");
    return;
  }
  accept();
  show_message(QString("The microphone's volume is set to %1 % and kept for you.").arg(r.mic_percent));
}

// Closing by Escape or the title bar also stops any run in progress, so recording doesn't go on
// after the dialog closes.
void TSoundCheck::reject() {
  runner_->stop();
  QDialog::reject();
}
