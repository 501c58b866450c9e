// "Audio Settings": the orchestra's tuning in cents around A = 440 Hz, the
// sound of the note markers, the opening theme at start-up. TAudioOptions,
// the older form of the same dialog, also offers the sampling rate.
#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;

class AudioSettingsForm : public QDialog {
  Q_OBJECT
 public:
  AudioSettingsForm(QWidget* parent, const char* object_name, bool with_rate);
  QSlider* Tuning = nullptr;
  QLabel* TuningLabel = nullptr;
  QButtonGroup* MarkerSound = nullptr;  // 0 "Clicks", 1 "Plucks"
  QButtonGroup* SamplingRate = nullptr; // 0 "8 kHz", 1 "48 kHz" (TAudioOptions)
  QGroupBox* RateBox = nullptr;
  QCheckBox* PlayTheme = nullptr;
  QPushButton* SaveButton = nullptr;

  void TuningChange(int position);
  void PlayThemeClick(bool checked);

 protected:
  void showEvent(QShowEvent* event) override;
};

class TTune : public AudioSettingsForm {
  Q_OBJECT
 public:
  explicit TTune(QWidget* parent = nullptr) : AudioSettingsForm(parent, "Tune", false) {}
};

class TAudioOptions : public AudioSettingsForm {
  Q_OBJECT
 public:
  explicit TAudioOptions(QWidget* parent = nullptr) : AudioSettingsForm(parent, "AudioOptions", true) {}
};
