// "Reset Training": forgets what the player taught the program on this
// piece: how the player times it, how long the player holds the notes.
#pragma once

#include <QDialog>

class QCheckBox;

class TEraseTraining : public QDialog {
  Q_OBJECT
 public:
  explicit TEraseTraining(QWidget* parent = nullptr);
  QCheckBox* ResetListen = nullptr;  // "Reset Listen Training"
  QCheckBox* ResetTiming = nullptr;  // "Reset Timing Training"
  void OkClick();

 protected:
  void showEvent(QShowEvent* event) override;
};
