// "Patience": shown while a long job runs on the background worker; its
// bar moves on a 100 ms timer.
#pragma once

#include <QDialog>

#include <atomic>

class QLabel;
class QProgressBar;
class QTimer;

class TPatience : public QDialog {
  Q_OBJECT
 public:
  explicit TPatience(QWidget* parent = nullptr);
  // Shows `text` modelessly; `progress` (0..1, may be null) moves the bar,
  // else it sweeps.
  void Begin(const QString& text, const std::atomic<float>* progress = nullptr);
  void End();
  QLabel* Label1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

 private:
  void Timer1Timer();
  QTimer* Timer1 = nullptr;
  const std::atomic<float>* progress_ = nullptr;
  int sweep_ = 0;
};
