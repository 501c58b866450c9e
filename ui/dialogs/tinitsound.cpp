/*
 * Runs the room test through a SetupRunner and shows its result. Perform Test starts the runner
 * for ROOM and a 100 ms timer copies runner_->done() to the bar. The runner reports through ended,
 * which stops the timer, re-enables the button, and shows either the levels or the failure
 * message. Closing the dialog stops the runner.
 */
#include "ui/dialogs/tinitsound.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "ui/dialogs/tmiccontrols.h"
#include "ui/messages.h"

TInitSound::TInitSound(QWidget* parent) : QDialog(parent) {
  setObjectName("InitSound");
  setWindowTitle("Sound Check");
  auto* layout = new QVBoxLayout(this);
  Text = new QLabel(
      "Will  test the level of background noise in the room as well as the room response to noisy sound.  "
      "Please be quiet.");
  Text->setWordWrap(true);
  layout->addWidget(Text);
  Progress = new QProgressBar;
  Progress->setRange(0, 100);
  Progress->setTextVisible(false);
  layout->addWidget(Progress);
  Result = new QLabel;
  Result->setWordWrap(true);
  Result->setMinimumHeight(36);
  layout->addWidget(Result);
  auto* buttons = new QDialogButtonBox;
  PerformTest = buttons->addButton("Perform Test", QDialogButtonBox::ActionRole);
  buttons->addButton("Close", QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  setMinimumWidth(380);
  runner_ = new SetupRunner(this, nullptr, [this](const SETUP_RESULT& r) { ended(r); });
  progress_timer_ = new QTimer(this);
  progress_timer_->setInterval(100);
  connect(progress_timer_, &QTimer::timeout,
          [this] { Progress->setValue(static_cast<int>(std::lround(100 * runner_->done()))); });
  connect(PerformTest, &QPushButton::clicked, this, &TInitSound::PerformTestClick);
}

void TInitSound::showEvent(QShowEvent* event) {
  Result->clear();
  Progress->setValue(0);
  QDialog::showEvent(event);
}

void TInitSound::PerformTestClick() {
  // If the runner won't start, the button stays enabled and nothing else changes.
  if (!runner_->start(SETUP_TEST::ROOM)) return;
  PerformTest->setEnabled(false);
  Result->setText("Listening to the room ...");
  progress_timer_->start();
}

void TInitSound::ended(const SETUP_RESULT& r) {
  progress_timer_->stop();
  PerformTest->setEnabled(true);
  // A failed test empties the bar and the result text, and its message is shown instead.
  Progress->setValue(r.ok ? 100 : 0);
  if (!r.ok) {
    Result->clear();
    show_message(QString::fromStdString(r.message));
    return;
  }
  // Both levels are printed with no decimals, so 52.4 shows as "52".
  Result->setText(QString("The room's noise is %1 dB below full scale; the speakers' noise comes back %2 dB "
                          "below what was played. Tembrook allows for this room from the next piece loaded.")
                      .arg(r.room_db, 0, 'f', 0)
                      .arg(r.return_db, 0, 'f', 0));
}

// Close and Escape both come here, so a running test is stopped before the dialog closes.
void TInitSound::reject() {
  runner_->stop();
  QDialog::reject();
}
