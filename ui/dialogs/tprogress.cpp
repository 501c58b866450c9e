#include "ui/dialogs/tprogress.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/performance/api.h"
#include "ui/dialogs/tpatience.h"
#include "ui/forms.h"
#include "ui/spectrogram_view.h"
#include "ui/tspect.h"

TProgress::TProgress(QWidget* parent) : QDialog(parent) {
  setObjectName("Progress");
  setWindowTitle("Progress");
  setModal(true);
  // Nothing here takes a key: a box that never takes the focus leaves it
  // with the window under it, however quickly it comes and goes.
  setWindowFlag(Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel;
  Label1->setMinimumWidth(340);
  Label1->setWordWrap(true);
  layout->addWidget(Label1);
  ProgressBar1 = new QProgressBar;
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setFormat("%p %");
  layout->addWidget(ProgressBar1);
  timer_ = new QTimer(this);
  timer_->setInterval(100);
  connect(timer_, &QTimer::timeout, this, &TProgress::Tick);
}

void TProgress::Begin(const QString& text, const std::atomic<float>* progress) {
  Label1->setText(text);
  progress_ = progress;
  ProgressBar1->setValue(0);
  adjustSize();
  show();
  timer_->start();
  QApplication::processEvents();
}

void TProgress::End() {
  Tick();
  timer_->stop();
  progress_ = nullptr;
  hide();
}

void TProgress::Tick() {
  if (!progress_) return;
  const float done = std::clamp(progress_->load(), 0.0f, 1.0f);
  ProgressBar1->setValue(static_cast<int>(100 * done));
}

bool run_job(std::function<int()> job, const QString& text, const std::atomic<float>* progress) {
  TSpect* window = forms.Spect;
  const bool was_busy = window && window->busy;
  if (window) window->busy = true;
  // A job may rewrite the loaded piece's notes (an import loads pieces, a
  // realignment moves the take's markers): the views read none of them
  // until it ends.
  if (window) window->SpectBox->setFrozen(true);
  if (progress) forms.Progress->Begin(text, progress);
  else forms.Patience->Begin(text);
  int result = 0;
  if (background_run(std::move(job))) {
    while (performance.background_running.load()) {
      QApplication::processEvents(QEventLoop::AllEvents, 100);
      QThread::msleep(20);
    }
    result = background_wait(nullptr);
  }
  if (progress) forms.Progress->End();
  else forms.Patience->End();
  if (window) window->SpectBox->setFrozen(false);
  if (window) window->busy = was_busy;
  return result == 1;
}
