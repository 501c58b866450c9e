/*
 * Picks the rehearsal range's two ends. Each end has a measure, its pass through a repeat, and the
 * list of positions in that pass, kept in step with a vector of the same order. Every showing
 * refills everything from the loaded piece and the current range and reads the range history.
 * Choosing a history entry sets both ends. OK checks the two chosen positions, stores the range
 * under a name and closes.
 */
#include "ui/dialogs/trange.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/range_choice.h"
#include "engine/score/positions.h"
#include "engine/takes/take_state.h"
#include "ui/messages.h"

namespace {

QString pos_text(RAT r) { return QString::fromStdString(pos_string(r).c_str()); }

// Both measure and repeat start at 1; their maximums are set from the piece when the dialog is
// shown.
QSpinBox* spin(const QString& hint) {
  auto* s = new QSpinBox;
  s->setToolTip(hint);
  s->setMinimum(1);
  s->setMinimumWidth(64);
  return s;
}

}  // namespace

Trange::Trange(QWidget* parent) : QDialog(parent) {
  setObjectName("range");
  setWindowTitle("choose range");
  auto* layout = new QVBoxLayout(this);
  auto* hint = new QLabel("Either specify start and end positions by hand or choose from the Range List.");
  hint->setWordWrap(true);
  layout->addWidget(hint);

  auto* row = new QHBoxLayout;
  // Builds one end's group and hands the widgets it makes back through the pointer arguments.
  auto side = [&](const QString& title, const QString& list_caption, QSpinBox** measure, QSpinBox** repeat,
                  QListWidget** list) {
    auto* box = new QGroupBox(title);
    auto* grid = new QGridLayout(box);
    *measure = spin("The measure's printed number");
    *repeat = spin("Which time through the measure, when it is repeated");
    grid->addWidget(new QLabel("Measure"), 0, 0);
    grid->addWidget(*measure, 0, 1);
    grid->addWidget(new QLabel("Repeat"), 1, 0);
    grid->addWidget(*repeat, 1, 1);
    grid->addWidget(new QLabel(list_caption), 2, 0, 1, 2);
    *list = new QListWidget;
    (*list)->setMinimumSize(150, 180);
    grid->addWidget(*list, 3, 0, 1, 2);
    row->addWidget(box);
  };
  side("Start Measure", "Full Start Position", &StartMeasure, &StartRepeat, &StartPositions);
  side("End Measure", "Full End Position", &EndMeasure, &EndRepeat, &EndPositions);

  auto* history = new QGroupBox("Range List");
  auto* hl = new QVBoxLayout(history);
  hl->addWidget(new QLabel("Selection Name"));
  SelectionName = new QLineEdit;
  SelectionName->setPlaceholderText("a name for this range");
  hl->addWidget(SelectionName);
  RangeList = new QListWidget;
  RangeList->setMinimumSize(300, 180);
  RangeList->setToolTip("Ranges supplied with the piece and those you rehearsed; choose one to fill both ends");
  hl->addWidget(RangeList);
  row->addWidget(history, 1);
  layout->addLayout(row);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  OkButton = new QPushButton("OK");
  OkButton->setDefault(true);
  auto* cancel = new QPushButton("Cancel");
  buttons->addWidget(OkButton);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  connect(OkButton, &QPushButton::clicked, this, &Trange::OkClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(RangeList, &QListWidget::currentRowChanged, this, &Trange::RangeListClick);
  // Any change to an end's measure or repeat refills that end's positions, which leaves no
  // position selected.
  auto refill = [this](bool start) {
    if (start)
      fillPositions(StartMeasure, StartRepeat, StartPositions, &start_positions_);
    else
      fillPositions(EndMeasure, EndRepeat, EndPositions, &end_positions_);
  };
  for (QSpinBox* s : {StartMeasure, StartRepeat})
    connect(s, &QSpinBox::valueChanged, this, [refill] { refill(true); });
  for (QSpinBox* s : {EndMeasure, EndRepeat})
    connect(s, &QSpinBox::valueChanged, this, [refill] { refill(false); });
}

void Trange::showEvent(QShowEvent* event) {
  Prepare();
  QDialog::showEvent(event);
}

void Trange::fillPositions(QSpinBox* measure, QSpinBox* repeat, QListWidget* list, std::vector<RAT>* positions) {
  {
    // setMaximum can lower the repeat's value; blocking its signal stops that from starting a
    // second refill inside this one.
    const QSignalBlocker block(repeat);
    repeat->setMaximum(std::max(1, measure_passes(measure->value())));
  }
  *positions = measure_positions(measure->value(), repeat->value());
  list->clear();
  for (RAT p : *positions) list->addItem(pos_text(p));
}

void Trange::selectPosition(RAT position, QSpinBox* measure, QSpinBox* repeat, QListWidget* list,
                            std::vector<RAT>* positions) {
  int number = 1, pass = 1;
  measure_pass_of(position, &number, &pass);
  {
    // Both spins are set without signals so the list is filled once, below, rather than once per
    // change.
    const QSignalBlocker a(measure), b(repeat);
    measure->setValue(number);
    repeat->setMaximum(std::max(1, measure_passes(number)));
    repeat->setValue(pass);
  }
  fillPositions(measure, repeat, list, positions);
  // The row equal to the position is selected; if none is equal, no row is, and OK refuses the
  // range.
  for (size_t i = 0; i < positions->size(); ++i)
    if (rat_cmp((*positions)[i], position) == 0) list->setCurrentRow(static_cast<int>(i));
}

void Trange::Prepare() {
  // At least 1, so a piece with no measures still gives the spin boxes a usable range.
  const int last = std::max(1, last_measure_number());
  for (QSpinBox* s : {StartMeasure, EndMeasure}) {
    const QSignalBlocker block(s);
    s->setMaximum(last);
  }
  selectPosition(take.range.start, StartMeasure, StartRepeat, StartPositions, &start_positions_);
  selectPosition(take.range.end, EndMeasure, EndRepeat, EndPositions, &end_positions_);

  history_.clear();
  // Clearing and filling would otherwise send currentRowChanged and RangeListClick would overwrite
  // the ends just set.
  const QSignalBlocker block(RangeList);
  RangeList->clear();
  const RANGE_HISTORY history = read_range_history(piece_range_path(), player_range_path(), legacy_range_path());
  for (const RANGE_ENTRY& e : history.entries) {
    // history_[row] belongs to RangeList's row `row`.
    history_.push_back({e.start, e.end, QString::fromStdString(e.name)});
    auto* item = new QListWidgetItem(QString::fromStdString(range_list_text(e)));
    if (e.from_piece) item->setToolTip("Supplied with the piece");
    RangeList->addItem(item);
  }
  SelectionName->clear();
}

void Trange::RangeListClick(int row) {
  // Row -1, sent when the list empties, or any row outside the entries is ignored.
  if (row < 0 || row >= static_cast<int>(history_.size())) return;
  const Entry& e = history_[row];
  selectPosition(e.start, StartMeasure, StartRepeat, StartPositions, &start_positions_);
  selectPosition(e.end, EndMeasure, EndRepeat, EndPositions, &end_positions_);
  SelectionName->setText(e.name);
}

void Trange::OkClick() {
  const int s = StartPositions->currentRow(), e = EndPositions->currentRow();
  // Null when no position row is chosen; range_refusal decides what to say about a missing or bad
  // end.
  const RAT* start = s >= 0 && s < static_cast<int>(start_positions_.size()) ? &start_positions_[s] : nullptr;
  const RAT* end = e >= 0 && e < static_cast<int>(end_positions_.size()) ? &end_positions_[e] : nullptr;
  const std::string refusal = range_refusal(start, end);
  if (!refusal.empty()) {
    show_message(QString::fromStdString(refusal));
    return;
  }
  QString name = SelectionName->text().trimmed();
  // With no name typed, measures 12 and 20 give "Measures 12 to 20".
  if (name.isEmpty()) name = QString("Measures %1 to %2").arg(StartMeasure->value()).arg(EndMeasure->value());
  // A false return still leaves the range chosen; only the history write failed, and the dialog
  // closes all the same.
  if (!choose_range(name.toStdString(), *start, *end))
    show_message("The range is set, but the range history could not be written.");
  accept();
}
