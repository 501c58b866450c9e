// "Sound Check": picks the microphone's volume for the player. The player
// plays mezzo forte with the microphone at 10 %; from how loud that comes
// in and the calibration of the microphone's 28 volume steps, the volume
// that brings the playing to the level the follower wants is chosen, set
// and kept ("mic_level.dat"). A sound card not calibrated yet is calibrated
// first (about 21 s of a steady sound).
#pragma once

#include <QDialog>

#include "app/sound_setup.h"

class QLabel;
class QProgressBar;
class QPushButton;
class SetupRunner;

class TSoundCheck : public QDialog {
  Q_OBJECT
 public:
  explicit TSoundCheck(QWidget* parent = nullptr);
  QPushButton *RecordButton = nullptr, *StopButton = nullptr;
  QLabel* Text = nullptr;
  QLabel* Status = nullptr;
  QProgressBar* Level = nullptr;
  void RecordClick();
  void StopClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  void ended(const SETUP_RESULT& result);
  void enable(bool idle);
  SetupRunner* runner_;
};
