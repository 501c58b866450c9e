// "Audio Settings": the orchestra's tuning in cents around A = 440 Hz, the
// sound of the note markers, the opening theme at start-up.
#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

class TTune : public QDialog {
  Q_OBJECT
 public:
  explicit TTune(QWidget* parent = nullptr);
  QSlider* Tuning = nullptr;
  QLabel* TuningLabel = nullptr;
  QButtonGroup* MarkerSound = nullptr;  // 0 "Clicks", 1 "Plucks"
  QCheckBox* PlayTheme = nullptr;
  QPushButton* SaveButton = nullptr;

  void TuningChange(int position);
  void PlayThemeClick(bool checked);

 protected:
  void showEvent(QShowEvent* event) override;
};
