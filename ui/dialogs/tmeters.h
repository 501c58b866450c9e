// "Meters": the microphone's level in a window of its own, beside the
// main window's input bar, while a rehearsal or a level test runs.
#pragma once

#include <QDialog>

class QLabel;
class QSlider;

class TMeters : public QDialog {
  Q_OBJECT
 public:
  explicit TMeters(QWidget* parent = nullptr);
  QSlider* InputLevel = nullptr;  // "Input Level", 0..100
  QLabel* Reading = nullptr;      // the level in dB below full scale
  // `level` from 0 (80 dB below full scale or less) to 1 (full scale).
  void ShowLevel(float level);
};
