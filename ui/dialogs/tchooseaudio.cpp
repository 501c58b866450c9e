/*
 * Lists the current piece's takes as take_details returns them and shows the selected take's facts
 * in a one-column table whose row headers come from DETAILS. showEvent refills takes_ and the list
 * together each time and selects the last entry. List rows index takes_ directly, so the two must
 * keep the same order. OK or a double click stores the selected take's full name in chosen and
 * accepts; chosen is cleared at every showing.
 */
#include "ui/dialogs/tchooseaudio.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The order here must match the values array in TakeListClick, and its size sets the table's row
// count.
const char* const DETAILS[] = {"Recorded", "Length", "Measures", "Alignment", "Checked", "Trains timing"};

QString yes_no(bool b) { return b ? "yes" : "no"; }

// Rounds to the nearest whole second, then prints minutes and two-digit seconds: 125.6 becomes
// 126, shown as "2:06".
QString minutes(double secs) {
  const int s = static_cast<int>(secs + 0.5);
  return QString("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QChar('0'));
}

}  // namespace

TChooseAudio::TChooseAudio(QWidget* parent) : QDialog(parent) {
  setObjectName("ChooseAudio");
  setWindowTitle("Choose Take");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Your takes of this piece, newest last:"));
  auto* row = new QHBoxLayout;
  TakeList = new QListWidget;
  TakeList->setMinimumSize(170, 240);
  row->addWidget(TakeList);
  DetailGrid = new QTableWidget(static_cast<int>(std::size(DETAILS)), 1);
  DetailGrid->setObjectName("DetailGrid");
  DetailGrid->horizontalHeader()->hide();
  DetailGrid->horizontalHeader()->setStretchLastSection(true);
  for (int i = 0; i < DetailGrid->rowCount(); ++i)
    DetailGrid->setVerticalHeaderItem(i, new QTableWidgetItem(DETAILS[i]));
  DetailGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DetailGrid->setSelectionMode(QAbstractItemView::NoSelection);
  DetailGrid->setFocusPolicy(Qt::NoFocus);
  DetailGrid->setMinimumWidth(300);
  DetailGrid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  DetailGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  row->addWidget(DetailGrid, 1, Qt::AlignTop);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &TChooseAudio::OkClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(TakeList, &QListWidget::itemDoubleClicked, this, &TChooseAudio::OkClick);
  connect(TakeList, &QListWidget::currentRowChanged, this, &TChooseAudio::TakeListClick);
}

void TChooseAudio::showEvent(QShowEvent* event) {
  // The table is fixed to the sum of its row heights plus its two frame edges, so every row shows
  // with the vertical scroll bar turned off.
  int height = 2 * DetailGrid->frameWidth();
  for (int i = 0; i < DetailGrid->rowCount(); ++i) height += DetailGrid->verticalHeader()->sectionSize(i);
  DetailGrid->setFixedHeight(height);
  chosen.clear();
  takes_ = take_details();
  TakeList->clear();
  for (const TAKE_DETAILS& t : takes_) {
    // The list shows only the text after the last '.', so a name ending in ".3" shows as "Take 3";
    // the full name stays in UserRole and the tooltip.
    const QString number = QString::fromStdString(t.name).section('.', -1);
    QString text = "Take " + number;
    if (t.training) text += "  \u2605";  // a training example
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, QString::fromStdString(t.name));
    item->setToolTip(QString::fromStdString(t.name));
    TakeList->addItem(item);
  }
  // setCurrentRow emits currentRowChanged, which fills the table. With no takes there is no row
  // change, so the table is blanked by a direct call.
  if (TakeList->count() > 0) TakeList->setCurrentRow(TakeList->count() - 1);
  else TakeListClick(-1);
  QDialog::showEvent(event);
}

void TChooseAudio::TakeListClick(int row) {
  // Fresh empty items come first, so an out-of-range row leaves a blank table and the setText loop
  // always finds an item.
  for (int i = 0; i < DetailGrid->rowCount(); ++i) DetailGrid->setItem(i, 0, new QTableWidgetItem);
  if (row < 0 || row >= static_cast<int>(takes_.size())) return;
  const TAKE_DETAILS& t = takes_[row];
  const QString values[] = {QString::fromStdString(t.date),
                            minutes(t.seconds),
                            t.range.empty() ? QString("none") : QString::fromStdString(t.range),
                            t.aligned ? QString("placed") : QString("stopped early, not placed"),
                            yes_no(t.verified),
                            yes_no(t.training)};
  for (int i = 0; i < DetailGrid->rowCount(); ++i) DetailGrid->item(i, 0)->setText(values[i]);
}

void TChooseAudio::OkClick() {
  // With nothing selected, OK does nothing and the dialog stays open.
  if (!TakeList->currentItem()) return;
  chosen = TakeList->currentItem()->data(Qt::UserRole).toString();
  accept();
}
