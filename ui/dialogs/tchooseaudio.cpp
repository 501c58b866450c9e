#include "ui/dialogs/tchooseaudio.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/take_session.h"

TChooseAudio::TChooseAudio(QWidget* parent) : QDialog(parent) {
  setObjectName("ChooseAudio");
  setWindowTitle("Choose Take");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Your takes of this piece, newest last:"));
  TakeList = new QListWidget;
  TakeList->setMinimumSize(300, 240);
  layout->addWidget(TakeList);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &TChooseAudio::OkClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(TakeList, &QListWidget::itemDoubleClicked, this, &TChooseAudio::OkClick);
}

void TChooseAudio::showEvent(QShowEvent* event) {
  chosen.clear();
  TakeList->clear();
  for (const std::string& name : list_takes()) TakeList->addItem(QString::fromStdString(name));
  if (TakeList->count() > 0) TakeList->setCurrentRow(TakeList->count() - 1);
  QDialog::showEvent(event);
}

void TChooseAudio::OkClick() {
  if (!TakeList->currentItem()) return;
  chosen = TakeList->currentItem()->text();
  accept();
}
