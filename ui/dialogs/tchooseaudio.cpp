#include "ui/dialogs/tchooseaudio.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "engine/takes/take_catalog.h"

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
  for (const TAKE_SUMMARY& t : list_takes()) {
    QString text = QString::fromStdString(t.name) + QString("   %1 s").arg(t.seconds, 0, 'f', 1);
    if (!t.start_pos.empty())
      text += QString("   %1 to %2").arg(QString::fromStdString(t.start_pos), QString::fromStdString(t.end_pos));
    if (!t.aligned) text += "   (not aligned)";
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, QString::fromStdString(t.name));
    TakeList->addItem(item);
  }
  if (TakeList->count() > 0) TakeList->setCurrentRow(TakeList->count() - 1);
  QDialog::showEvent(event);
}

void TChooseAudio::OkClick() {
  if (!TakeList->currentItem()) return;
  chosen = TakeList->currentItem()->data(Qt::UserRole).toString();
  accept();
}
