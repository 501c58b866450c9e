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

// Runs `job` on the background worker while TProgress shows `text` and the
// job's `progress`; the window keeps drawing and is busy meanwhile (its
// commands that touch the take return at once). True when the job gave 1.
bool run_with_progress(std::function<int()> job, const QString& text, const std::atomic<float>* progress);

// Runs `job` on the background worker and keeps the window drawing until it
// ends; returns background_wait's result (0 when the worker would not start).
int run_background_job(std::function<int()> job);
