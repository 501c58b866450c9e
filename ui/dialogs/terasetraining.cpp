/*
 * Asks which training to forget, with both boxes unticked at each showing. OkClick reads the
 * boxes, closes, and does nothing if neither is ticked. Otherwise it calls reset_training,
 * refreshes a visible tempo window when timing was reset, and reports how many files went.
 */
#include "ui/dialogs/terasetraining.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/training_reset.h"
#include "ui/dialogs/ttempo.h"
#include "ui/forms.h"
#include "ui/messages.h"

TEraseTraining::TEraseTraining(QWidget* parent) : QDialog(parent) {
  setObjectName("EraseTraining");
  setWindowTitle("Reset Training");
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel("Forget what your takes of this piece taught Tembrook:");
  text->setWordWrap(true);
  layout->addWidget(text);
  ResetListen = new QCheckBox("Reset Listen Training");
  ResetListen->setToolTip("Forget how long you hold the notes (the takes you checked)");
  ResetTiming = new QCheckBox("Reset Timing Training");
  ResetTiming->setToolTip("Forget how you time the piece; the orchestra starts again from its own timing");
  layout->addWidget(ResetListen);
  layout->addWidget(ResetTiming);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &TEraseTraining::OkClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  setMinimumWidth(340);
}

void TEraseTraining::showEvent(QShowEvent* event) {
  ResetListen->setChecked(false);
  ResetTiming->setChecked(false);
  QDialog::showEvent(event);
}

void TEraseTraining::OkClick() {
  const TRAINING_RESET what{ResetListen->isChecked(), ResetTiming->isChecked()};
  accept();
  // The dialog has closed already, so nothing ticked just ends it without any message.
  if (!what.listening && !what.timing) return;
  const std::vector<std::string> deleted = reset_training(what);
  if (what.timing && forms.Tempo && forms.Tempo->isVisible()) forms.Tempo->Refresh();
  // An empty list gets its own message; otherwise 1 gives "1 file deleted" and 3 gives "3 files
  // deleted".
  show_message(deleted.empty() ? QString("There was no training to reset.")
                               : QString("The training is reset: %1 file%2 deleted.")
                                     .arg(deleted.size())
                                     .arg(deleted.size() == 1 ? "" : "s"));
}
