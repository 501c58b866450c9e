/*
 * Starts and stops the vocoder test at the rate in the spin box and shows where in the orchestra
 * playback has reached. A 100 ms timer is both the display and the "running" flag: Start starts
 * it, Stop stops it. While it runs, the main window is marked busy. Rate changes go straight to
 * the engine, running or not, and the Stop path also runs when the dialog is closed or dismissed.
 */
#include "ui/dialogs/tphasevocoder.h"

#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/vocoder_test.h"
#include "engine/core/log.h"
#include "ui/forms.h"
#include "ui/messages.h"
#include "ui/tspect.h"

namespace {
// Flipped between 0 and 1 by Switch; here it only shows up in the log line.
int print_level = 0;
}

TPhaseVocoder::TPhaseVocoder(QWidget* parent) : QDialog(parent) {
  setObjectName("PhaseVocoder");
  setWindowTitle("Phase Vocoder");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  Rate = new QDoubleSpinBox;
  Rate->setRange(-10.0, 10.0);
  Rate->setSingleStep(0.1);
  Rate->setDecimals(1);
  Rate->setValue(1.0);
  Rate->setToolTip("Seconds of the recording played per second; negative plays backwards");
  form->addRow("Rate", Rate);
  Output = new QLabel;
  form->addRow("Output", Output);
  Position = new QLabel;
  form->addRow("Orchestra at", Position);
  layout->addLayout(form);
  auto* row = new QHBoxLayout;
  StartButton = new QPushButton("Start");
  StopButton = new QPushButton("Stop");
  SwitchButton = new QPushButton("Switch");
  SwitchButton->setToolTip("More or less detail in the log");
  for (QPushButton* b : {StartButton, StopButton, SwitchButton}) row->addWidget(b);
  layout->addLayout(row);
  setMinimumWidth(300);
  display_ = new QTimer(this);
  display_->setInterval(100);
  connect(display_, &QTimer::timeout, this, &TPhaseVocoder::tick);
  connect(StartButton, &QPushButton::clicked, this, &TPhaseVocoder::StartClick);
  connect(StopButton, &QPushButton::clicked, this, &TPhaseVocoder::StopClick);
  connect(SwitchButton, &QPushButton::clicked, this, &TPhaseVocoder::SwitchClick);
  connect(Rate, &QDoubleSpinBox::valueChanged, this, &TPhaseVocoder::RateChange);
  // Called once by hand so the engine has the spin box's starting rate and Output shows it before
  // any edit.
  RateChange(Rate->value());
  showRunning(false);
}

void TPhaseVocoder::showRunning(bool running) {
  StartButton->setEnabled(!running);
  StopButton->setEnabled(running);
}

void TPhaseVocoder::StartClick() {
  // Refused while a test is already running or while another job holds the main window busy.
  if (display_->isActive() || forms.Spect->busy) return;
  std::string error;
  if (!start_vocoder_test(static_cast<float>(Rate->value()), &error)) {
    show_message(QString::fromStdString(error));
    return;
  }
  // Marking the window busy keeps its take commands out while the test plays; StopClick gives the
  // flag back.
  forms.Spect->busy = true;
  display_->start();
  showRunning(true);
}

void TPhaseVocoder::StopClick() {
  // Returns at once when nothing runs, so close, reject and the timer can all call it without
  // harm.
  if (!display_->isActive()) return;
  display_->stop();
  stop_vocoder_test();
  forms.Spect->busy = false;
  showRunning(false);
}

void TPhaseVocoder::RateChange(double rate) {
  change_vocoder_test_rate(static_cast<float>(rate));
  Output->setText(QString("rate %1").arg(rate, 0, 'f', 1));
}

void TPhaseVocoder::SwitchClick() {
  print_level = !print_level;
  log_line("print_level = %d", print_level);
}

void TPhaseVocoder::tick() {
  Position->setText(QString("%1 s").arg(vocoder_test_position(), 0, 'f', 1));
  // When playback ends by itself, the dialog stops itself: the buttons return to the idle state
  // and busy is cleared.
  if (!vocoder_test_playing()) StopClick();
}

void TPhaseVocoder::closeEvent(QCloseEvent* event) {
  StopClick();
  QDialog::closeEvent(event);
}

void TPhaseVocoder::reject() {
  StopClick();
  QDialog::reject();
}
