/*
 * Confirms, then deletes the take named by take.name. On Yes, delete_take runs and the dialog
 * closes. An empty deleted list means failure and is reported with nothing else done. When the
 * deleted take was a training example, the timing model is retrained through run_job and a visible
 * tempo window refreshed; the main view then shows no take.
 */
#include "ui/dialogs/tguideleteaudio.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/take_list.h"
#include "engine/prediction/timing_ops.h"
#include "engine/takes/take_state.h"
#include "ui/dialogs/tprogress.h"
#include "ui/dialogs/ttempo.h"
#include "ui/forms.h"
#include "ui/messages.h"
#include "ui/tspect.h"

Tguideleteaudio::Tguideleteaudio(QWidget* parent) : QDialog(parent) {
  setObjectName("guideleteaudio");
  setWindowTitle("Delete Rehearsal");
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel;
  Label1->setWordWrap(true);
  Label1->setMinimumWidth(340);
  layout->addWidget(Label1);
  auto* row = new QHBoxLayout;
  row->addStretch();
  YesButton = new QPushButton("Yes");
  NoButton = new QPushButton("No");
  NoButton->setDefault(true);  // deleting is never the easy way out
  row->addWidget(YesButton);
  row->addWidget(NoButton);
  layout->addLayout(row);
  connect(YesButton, &QPushButton::clicked, this, &Tguideleteaudio::YesClick);
  connect(NoButton, &QPushButton::clicked, this, &QDialog::reject);
}

void Tguideleteaudio::showEvent(QShowEvent* event) {
  Label1->setText(QString("Delete take %1? Its recording and alignment go for good.").arg(take.name));
  // The wrapped text decides the height: measured again for this text.
  layout()->activate();
  setFixedHeight(sizeHint().height());
  QDialog::showEvent(event);
}

void Tguideleteaudio::YesClick() {
  // The name is copied before deleting so the failure message can still show it.
  const QString name = take.name;
  const TAKE_DELETION gone = delete_take(name.toStdString());
  accept();
  if (gone.deleted.empty()) {
    show_message("Couldn't delete take " + name);
    return;
  }
  // The timing model learnt from the take: it learns again without it.
  if (gone.was_training) {
    std::atomic<float> progress{0};
    run_job([&progress] { return retrain_timing_model(&progress).trained ? 1 : 0; },
            "Training prediction models ...", &progress);
    if (forms.Tempo && forms.Tempo->isVisible()) forms.Tempo->Refresh();
  }
  // Reached only when files were deleted, so the view drops the take that no longer exists.
  forms.Spect->ShowNoTake();
}
