// The phase vocoder test: the piece's orchestra from its start at a rate
// set by hand, "Output" showing the rate; "Switch" turns the log's detail
// up or down.
#pragma once

#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTimer;

class TPhaseVocoder : public QDialog {
  Q_OBJECT
 public:
  explicit TPhaseVocoder(QWidget* parent = nullptr);
  QPushButton *StartButton = nullptr, *StopButton = nullptr, *SwitchButton = nullptr;
  QDoubleSpinBox* Rate = nullptr;
  QLabel* Output = nullptr;
  QLabel* Position = nullptr;

  void StartClick();
  void StopClick();
  void RateChange(double rate);
  void SwitchClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void tick();
  void showRunning(bool running);
  QTimer* display_ = nullptr;
};
