/*
 * A box with a line of text and a bar, shown by Begin and hidden by End. While it is shown, a 100
 * ms timer either copies a shared fraction (0..1) into the bar or, when none was given, sweeps the
 * bar. Begin handles pending events once so the box is drawn before the caller's own work goes on.
 */
#include "ui/dialogs/tpatience.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

TPatience::TPatience(QWidget* parent) : QDialog(parent) {
  setObjectName("Patience");
  setWindowTitle("Patience");
  setModal(true);
  // Nothing here takes a key: a box that never takes the focus leaves it
  // with the window under it, however quickly it comes and goes.
  setWindowFlag(Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel;
  Label1->setMinimumWidth(320);
  layout->addWidget(Label1);
  ProgressBar1 = new QProgressBar;
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setTextVisible(false);
  layout->addWidget(ProgressBar1);
  Timer1 = new QTimer(this);
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, &TPatience::Timer1Timer);
}

void TPatience::Begin(const QString& text, const std::atomic<float>* progress) {
  Label1->setText(text);
  progress_ = progress;
  sweep_ = 0;
  ProgressBar1->setValue(0);
  show();
  Timer1->start();
  QApplication::processEvents();
}

void TPatience::End() {
  Timer1->stop();
  // Cleared so a later timer tick, or a Begin with no counter, never reads a fraction that
  // belonged to the finished job.
  progress_ = nullptr;
  hide();
}

void TPatience::Timer1Timer() {
  if (progress_) {
    ProgressBar1->setValue(static_cast<int>(100 * progress_->load()));
  } else {
    // Steps of 5 from 0: 0, 5, ..., 100, then (100 + 5) % 105 = 0, so the bar fills and starts
    // again empty.
    sweep_ = (sweep_ + 5) % 105;
    ProgressBar1->setValue(sweep_);
  }
}
