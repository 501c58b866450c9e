// "Save Rehearsal": saves the loaded take's alignment as it is placed now,
// and says whether it was checked and whether it becomes a training
// example (which retrains the timing model).
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class TAddTrain : public QDialog {
  Q_OBJECT
 public:
  explicit TAddTrain(QWidget* parent = nullptr);
  QCheckBox* Verified = nullptr;  // "Alignment is correct"
  QCheckBox* Training = nullptr;  // "Use as training example"
  QLabel* Label1 = nullptr;
  QPushButton *SaveButton = nullptr, *DontSaveButton = nullptr;

  void VerifiedClick(bool checked);
  void TrainingClick(bool checked);
  void SaveClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void showChoice();
  bool verified_ = false, training_ = false;
};
