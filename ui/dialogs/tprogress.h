// "Progress": how far a long job has come (an alignment, a wave export, a
// training), read from the job's own counter every 100 ms: a bar that
// moves with the work, not a spinner.
#pragma once

#include <QDialog>

#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;
class QTimer;

class TProgress : public QDialog {
  Q_OBJECT
 public:
  explicit TProgress(QWidget* parent = nullptr);
  // Shows `text` modelessly with the bar following `progress` (0..1).
  void Begin(const QString& text, const std::atomic<float>* progress);
  void End();
  QLabel* Label1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

 private:
  void Tick();
  QTimer* timer_ = nullptr;
  const std::atomic<float>* progress_ = nullptr;
};

// The window's one runner of background jobs: runs `job` (its arguments
// and results travel in the closure) on the background worker while the
// window keeps drawing and is busy (its commands that touch the take return
// at once). `text` shows on "Progress" with the bar following `progress`
// (0..1), or on "Patience", sweeping, for a job that counts nothing. True
// when the job gave 1; false too when the worker would not start.
bool run_job(std::function<int()> job, const QString& text, const std::atomic<float>* progress = nullptr);
