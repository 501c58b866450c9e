/*
 * Saves the loaded take as it is placed now, with two flags set through linked checkboxes.
 * verified_ and training_ hold the choice. Each toggle passes both flags to check_verified or
 * check_training, which may change either one, and showChoice writes both back to the boxes.
 * SaveClick asks save_refusal first, then saves, and when training is chosen it runs the training
 * job before closing.
 */
#include "ui/dialogs/taddtrain.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/save_rehearsal.h"
#include "engine/prediction/timing_ops.h"
#include "engine/takes/take_state.h"
#include "ui/dialogs/tprogress.h"
#include "ui/dialogs/ttempo.h"
#include "ui/forms.h"
#include "ui/messages.h"

TAddTrain::TAddTrain(QWidget* parent) : QDialog(parent) {
  setObjectName("AddTrain");
  setWindowTitle("Save Rehearsal");
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel;
  Label1->setWordWrap(true);
  Label1->setMinimumWidth(360);
  layout->addWidget(Label1);
  Verified = new QCheckBox("Alignment is correct");
  Verified->setToolTip("Check box if the audio match has been verified");
  Training = new QCheckBox("Use as training example");
  Training->setToolTip("Check box to use performance as a training example");
  layout->addWidget(Verified);
  layout->addWidget(Training);
  auto* row = new QHBoxLayout;
  row->addStretch();
  SaveButton = new QPushButton("Save");
  SaveButton->setDefault(true);
  DontSaveButton = new QPushButton("Don't Save");
  DontSaveButton->setToolTip("Leave the take's files as they were; your corrections stay on screen");
  row->addWidget(SaveButton);
  row->addWidget(DontSaveButton);
  layout->addLayout(row);

  connect(Verified, &QCheckBox::toggled, this, &TAddTrain::VerifiedClick);
  connect(Training, &QCheckBox::toggled, this, &TAddTrain::TrainingClick);
  connect(SaveButton, &QPushButton::clicked, this, &TAddTrain::SaveClick);
  connect(DontSaveButton, &QPushButton::clicked, this, &QDialog::reject);
}

// The flags start unset at every showing. The label is set next, and its wrapped height depends on
// the take name, so the layout is measured again and the height fixed to fit it.
void TAddTrain::showEvent(QShowEvent* event) {
  verified_ = training_ = false;
  showChoice();
  Label1->setText(QString("Save take %1 with its alignment as it is placed now.").arg(take.name));
  layout()->activate();
  setFixedHeight(sizeHint().height());
  QDialog::showEvent(event);
}

void TAddTrain::showChoice() {
  // The blockers stop setChecked from emitting toggled back into VerifiedClick or TrainingClick
  // while the boxes are made to match the flags.
  const QSignalBlocker a(Verified), b(Training);
  Verified->setChecked(verified_);
  Training->setChecked(training_);
}

void TAddTrain::VerifiedClick(bool checked) {
  // Both fields are adopted afterwards because the rule for one box may also change the other.
  SAVE_CHOICE c{verified_, training_};
  check_verified(&c, checked);
  verified_ = c.verified;
  training_ = c.training;
  showChoice();
}

void TAddTrain::TrainingClick(bool checked) {
  SAVE_CHOICE c{verified_, training_};
  check_training(&c, checked);
  verified_ = c.verified;
  training_ = c.training;
  showChoice();
}

void TAddTrain::SaveClick() {
  const SAVE_CHOICE choice{verified_, training_};
  const std::string refusal = save_refusal(choice);
  if (!refusal.empty()) {
    show_message(QString::fromStdString(refusal));
    return;
  }
  // A refusal or a failed save leaves the dialog open with the user's choice intact.
  if (!save_rehearsal(choice)) {
    show_message(QString("Couldn't save take %1").arg(take.name));
    return;
  }
  if (choice.training) {
    Label1->setText(TRAINING_LABEL);
    // Both buttons are disabled until run_job returns, then re-enabled; the tempo window, if
    // shown, is refreshed to reflect the retrained model.
    SaveButton->setEnabled(false);
    DontSaveButton->setEnabled(false);
    std::atomic<float> progress{0};
    // The job reports 1 when training succeeded and 0 otherwise; progress is shared with it by
    // reference and also passed to run_job.
    run_job([&progress] { return train_saved_take(&progress).trained ? 1 : 0; }, TRAINING_LABEL, &progress);
    SaveButton->setEnabled(true);
    DontSaveButton->setEnabled(true);
    if (forms.Tempo && forms.Tempo->isVisible()) forms.Tempo->Refresh();
  }
  accept();
}
