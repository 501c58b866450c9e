// "Live Options": the delay before a rehearsal begins, the shift of the
// loaded take's accompaniment times, following the cues alone, and the
// practice aids (count-in, practice tempo, looping the range).
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QSpinBox;

class TLiveOptions : public QDialog {
  Q_OBJECT
 public:
  explicit TLiveOptions(QWidget* parent = nullptr);
  QSpinBox* DelaySecs = nullptr;
  QSpinBox* ShiftMillisecs = nullptr;
  QCheckBox* DontFollow = nullptr;
  QLabel* ShiftNote = nullptr;
  QCheckBox* CountIn = nullptr;
  QSpinBox* CountInBpm = nullptr;  // 0: the piece's tempo
  QSpinBox* PracticeTempo = nullptr;
  QCheckBox* Loop = nullptr;

  void DelayChange(int secs);
  void ShiftChange(int ms);
  void DontFollowClick(bool checked);

 protected:
  void showEvent(QShowEvent* event) override;
};
