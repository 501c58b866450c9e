// "Sound Check" of the room: a few seconds of the quiet room, then noise
// from the speakers. The room's noise spectrum is kept (the data root's
// "background.dat") and the listening allows for it from the next piece
// loaded on; the levels are shown.
#pragma once

#include <QDialog>

#include "app/sound_setup.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class SetupRunner;

class TInitSound : public QDialog {
  Q_OBJECT
 public:
  explicit TInitSound(QWidget* parent = nullptr);
  QPushButton* PerformTest = nullptr;
  QLabel* Text = nullptr;
  QLabel* Result = nullptr;
  QProgressBar* Progress = nullptr;
  void PerformTestClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  void ended(const SETUP_RESULT& result);
  SetupRunner* runner_;
  QTimer* progress_timer_;
};
