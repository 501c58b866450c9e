/*
 * Edits a working copy of the piece's markup. The user picks a measure, its pass and a position,
 * then adds or removes marks of a chosen kind or tempo settings. Every edit goes into the MARKUP
 * member through markup_* calls, and showMarks() redraws the lists from it. positions_, rows_ and
 * tempi_ map list rows back to positions and to indices in markup.marks, so they are rebuilt
 * together with the widgets. Refresh() reloads the markup and drops unsaved edits; Save and Revert
 * write or discard the player's marks, then reload the piece and retrain timing through
 * reloadPiece().
 */
#include "ui/dialogs/ttempo.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/range_choice.h"
#include "engine/prediction/timing_ops.h"
#include "engine/score/positions.h"
#include "engine/takes/take_state.h"
#include "ui/dialogs/tpatience.h"
#include "ui/dialogs/tprogress.h"
#include "ui/forms.h"
#include "ui/messages.h"
#include "ui/tspect.h"

namespace {

QString pos_text(RAT r) { return QString::fromStdString(pos_string(r).c_str()); }

// One CurrentTempi line holds the position, the beat fraction and the bpm with up to five
// significant digits, e.g. a 72 bpm quarter beat ends in "1/4 = 72".
QString tempo_text(const HAND_MARK& m) {
  return QString("%1   %2/%3 = %4").arg(pos_text(m.wholerat)).arg(m.beat.num).arg(m.beat.den).arg(m.bpm, 0, 'g', 5);
}

}  // namespace

TTempo::TTempo(QWidget* parent) : QDialog(parent) {
  setObjectName("Tempo");
  setWindowTitle("Set Tempo");
  auto* layout = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;

  // Where: a measure, its pass, a position in it.
  auto* where = new QGroupBox("Position");
  auto* wl = new QGridLayout(where);
  Meas = new QSpinBox;
  Meas->setMinimum(1);
  Meas->setToolTip("The measure's printed number");
  Repeat = new QSpinBox;
  Repeat->setMinimum(1);
  Repeat->setToolTip("Which time through the measure, when it is repeated");
  wl->addWidget(new QLabel("Meas"), 0, 0);
  wl->addWidget(Meas, 0, 1);
  wl->addWidget(new QLabel("Repeat"), 1, 0);
  wl->addWidget(Repeat, 1, 1);
  wl->addWidget(new QLabel("Full Meas Pos"), 2, 0, 1, 2);
  FullMeasPos = new QListWidget;
  FullMeasPos->setMinimumSize(140, 200);
  wl->addWidget(FullMeasPos, 3, 0, 1, 2);
  columns->addWidget(where);

  // What: the marks.
  auto* marks = new QGroupBox("Marks");
  auto* ml = new QGridLayout(marks);
  ml->addWidget(new QLabel("Control Type"), 0, 0);
  ControlType = new QListWidget;
  // Each row shows a caption but keeps the kind's key in UserRole. AddChangeClick passes that key
  // on, and the Settings handler matches marks against it.
  for (const std::string& kind : markup_kinds()) {
    auto* item = new QListWidgetItem(QString::fromStdString(markup_kind_caption(kind)));
    item->setData(Qt::UserRole, QString::fromStdString(kind));
    ControlType->addItem(item);
  }
  ControlType->setMinimumWidth(230);
  // The list is as tall as one row times the count of kinds plus one, so every kind shows without
  // scrolling when the rows are of equal height.
  ControlType->setMaximumHeight(ControlType->sizeHintForRow(0) * (ControlType->count() + 1));
  ml->addWidget(ControlType, 1, 0, 1, 2);
  AddChange = new QPushButton("Add/Change");
  AddChange->setToolTip("Put the chosen mark at the chosen position, in place of one of its kind there");
  Delete = new QPushButton("Delete");
  Delete->setToolTip("Take away the mark chosen in the Settings");
  ml->addWidget(AddChange, 2, 0);
  ml->addWidget(Delete, 2, 1);
  ml->addWidget(new QLabel("Settings"), 3, 0, 1, 2);
  Settings = new QTableWidget(0, 2);
  Settings->setHorizontalHeaderLabels({"Position", "Mark"});
  Settings->horizontalHeader()->setStretchLastSection(true);
  Settings->verticalHeader()->hide();
  Settings->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Settings->setSelectionBehavior(QAbstractItemView::SelectRows);
  Settings->setSelectionMode(QAbstractItemView::SingleSelection);
  Settings->setMinimumHeight(150);
  Settings->setWordWrap(false);
  Settings->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  ml->addWidget(Settings, 4, 0, 1, 2);
  marks->setMinimumWidth(330);
  columns->addWidget(marks, 1);

  // How fast.
  auto* tempo = new QGroupBox("Tempo");
  auto* tl = new QGridLayout(tempo);
  Bpm = new QLineEdit;
  // The validator accepts 1 to 1000 with up to three decimals, but half-typed input can remain in
  // the field. toFloat in AddTempoClick still decides whether the text is a number.
  Bpm->setValidator(new QDoubleValidator(1, 1000, 3, Bpm));
  Bpm->setPlaceholderText("e.g. 72");
  BeatLength = new QLineEdit;
  BeatLength->setPlaceholderText("e.g. 1/4");
  BeatLength->setToolTip("The beat the tempo counts, as a fraction of a whole note: 1/4, 3/8 ...");
  tl->addWidget(new QLabel("Beats per min."), 0, 0);
  tl->addWidget(Bpm, 0, 1);
  tl->addWidget(new QLabel("Beat length"), 1, 0);
  tl->addWidget(BeatLength, 1, 1);
  AddTempo = new QPushButton("Add Tempo");
  DeleteTempo = new QPushButton("Delete Tempo");
  tl->addWidget(AddTempo, 2, 0);
  tl->addWidget(DeleteTempo, 2, 1);
  tl->addWidget(new QLabel("Current Tempi"), 3, 0, 1, 2);
  CurrentTempi = new QListWidget;
  CurrentTempi->setMinimumWidth(190);
  tl->addWidget(CurrentTempi, 4, 0, 1, 2);
  columns->addWidget(tempo);
  layout->addLayout(columns);

  auto* bottom = new QHBoxLayout;
  Changes = new QLabel;
  bottom->addWidget(Changes, 1);
  SaveButton = new QPushButton("Save");
  SaveButton->setToolTip("Keep these marks, load the piece with them and retrain the timing");
  RevertButton = new QPushButton("Revert");
  RevertButton->setToolTip("Forget your marks: the piece's own marks again");
  QuitButton = new QPushButton("Quit");
  QuitButton->setToolTip("Close; changes not saved are dropped");
  for (QPushButton* b : {SaveButton, RevertButton, QuitButton}) bottom->addWidget(b);
  layout->addLayout(bottom);

  // Changing the measure or the pass rebuilds the position list. Where code sets Meas or Repeat,
  // it blocks their signals so this doesn't fire mid-update.
  auto refill = [this] { fillPositions(); };
  connect(Meas, &QSpinBox::valueChanged, this, refill);
  connect(Repeat, &QSpinBox::valueChanged, this, refill);
  // Choosing a position fills in the beat found there, but only into an empty Beat length field,
  // so a typed beat is never overwritten.
  connect(FullMeasPos, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0 && row < static_cast<int>(positions_.size()) && BeatLength->text().isEmpty())
      BeatLength->setText(QString::fromStdString(beat_text(beat_at(positions_[row]))));
  });
  // A Settings row leads through rows_ to its mark. The handler moves the position controls to the
  // mark and selects its kind. The guard covers row -1 when the table empties.
  connect(Settings, &QTableWidget::currentCellChanged, this, [this](int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    const HAND_MARK& m = markup.marks[rows_[row]];
    selectPosition(m.wholerat);
    for (int i = 0; i < ControlType->count(); ++i)
      if (ControlType->item(i)->data(Qt::UserRole).toString() == m.name) ControlType->setCurrentRow(i);
  });
  // A tempo row leads the same way through tempi_ and loads its bpm and beat into the fields for
  // editing.
  connect(CurrentTempi, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row < 0 || row >= static_cast<int>(tempi_.size())) return;
    const HAND_MARK& m = markup.marks[tempi_[row]];
    selectPosition(m.wholerat);
    Bpm->setText(QString::number(m.bpm, 'g', 5));
    BeatLength->setText(QString::fromStdString(beat_text(m.beat)));
  });
  connect(AddChange, &QPushButton::clicked, this, &TTempo::AddChangeClick);
  connect(Delete, &QPushButton::clicked, this, &TTempo::DeleteClick);
  connect(AddTempo, &QPushButton::clicked, this, &TTempo::AddTempoClick);
  connect(DeleteTempo, &QPushButton::clicked, this, &TTempo::DeleteTempoClick);
  connect(SaveButton, &QPushButton::clicked, this, &TTempo::SaveClick);
  connect(RevertButton, &QPushButton::clicked, this, &TTempo::RevertClick);
  // Quit only hides the dialog. Edits stay in markup until the next show, where Refresh drops
  // them.
  connect(QuitButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Each show reloads from the score, so unsaved edits from an earlier opening are gone.
void TTempo::showEvent(QShowEvent* event) {
  Refresh();
  QDialog::showEvent(event);
}

void TTempo::Refresh() {
  markup = markup_of_score();
  {
    // Blocked so that a lower maximum clamping Meas doesn't refill the positions before
    // fillPositions below runs.
    const QSignalBlocker block(Meas);
    Meas->setMaximum(std::max(1, last_measure_number()));
  }
  fillPositions();
  showMarks();
}

void TTempo::fillPositions() {
  {
    // Repeat's maximum follows the measure's pass count, at least 1. The blocker keeps the clamp
    // from calling fillPositions again through the signal.
    const QSignalBlocker block(Repeat);
    Repeat->setMaximum(std::max(1, measure_passes(Meas->value())));
  }
  // positions_ and the list rows stay index for index, and chosenPosition and the position handler
  // rely on that.
  positions_ = markup_positions(Meas->value(), Repeat->value());
  FullMeasPos->clear();
  for (RAT p : positions_) FullMeasPos->addItem(pos_text(p));
}

// Moves Meas, Repeat and the list to a position. measure_pass_of yields the measure number and
// pass, which start at 1 and 1. Both spin boxes are set under blockers and the list is rebuilt
// once. Then the row whose position compares equal is selected.
void TTempo::selectPosition(RAT position) {
  int number = 1, pass = 1;
  measure_pass_of(position, &number, &pass);
  {
    const QSignalBlocker a(Meas), b(Repeat);
    Meas->setValue(number);
    // The maximum is raised before the value is set, or a pass beyond the old maximum would be
    // clamped.
    Repeat->setMaximum(std::max(1, measure_passes(number)));
    Repeat->setValue(pass);
  }
  fillPositions();
  for (size_t i = 0; i < positions_.size(); ++i)
    if (rat_cmp(positions_[i], position) == 0) FullMeasPos->setCurrentRow(static_cast<int>(i));
}

// Returns a pointer into positions_, valid only until the next fillPositions. It is null when no
// row is chosen, and markup_add and markup_add_tempo receive that null as is.
const RAT* TTempo::chosenPosition() const {
  const int row = FullMeasPos->currentRow();
  return row >= 0 && row < static_cast<int>(positions_.size()) ? &positions_[row] : nullptr;
}

void TTempo::showMarks() {
  // rows_ and tempi_ hold indices into markup.marks for the table and the tempo list, so both are
  // rebuilt after every change to markup.
  rows_ = markup_rows(markup);
  tempi_ = markup_tempi(markup);
  // Blocked so that refilling the table and the list doesn't fire their selection handlers, which
  // would move the position controls.
  const QSignalBlocker a(Settings), b(CurrentTempi);
  Settings->setRowCount(static_cast<int>(rows_.size()));
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
    const HAND_MARK& m = markup.marks[rows_[r]];
    Settings->setItem(r, 0, new QTableWidgetItem(pos_text(m.wholerat)));
    Settings->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(markup_kind_caption(m.name))));
  }
  Settings->resizeColumnToContents(0);
  CurrentTempi->clear();
  for (int t : tempi_) CurrentTempi->addItem(tempo_text(markup.marks[t]));
  // For example, 1 change gives "1 change not saved yet" and 3 give "3 changes not saved yet".
  Changes->setText(markup.changes == 0 ? QString("No changes")
                                       : QString("%1 change%2 not saved yet")
                                             .arg(markup.changes)
                                             .arg(markup.changes == 1 ? "" : "s"));
}

void TTempo::AddChangeClick() {
  const QListWidgetItem* kind = ControlType->currentItem();
  // With no kind chosen, an empty kind is passed on. A non-empty refusal is shown and the lists
  // are left as they are.
  const std::string refusal =
      markup_add(&markup, chosenPosition(), kind ? kind->data(Qt::UserRole).toString().toStdString() : "");
  if (!refusal.empty()) {
    show_message(QString::fromStdString(refusal));
    return;
  }
  showMarks();
}

void TTempo::DeleteClick() {
  const int row = Settings->currentRow();
  // Out-of-range rows, including -1 when nothing is selected, do nothing.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  markup_delete(&markup, rows_[row]);
  showMarks();
}

void TTempo::AddTempoClick() {
  // If read_beat leaves it untouched, the beat stays 0/1; an unparsed bpm goes in as 0.
  // markup_add_tempo decides whether to refuse these values.
  RAT beat{0, 1};
  read_beat(BeatLength->text().toStdString(), &beat);
  bool number = false;
  const float bpm = Bpm->text().toFloat(&number);
  const std::string refusal = markup_add_tempo(&markup, chosenPosition(), beat, number ? bpm : 0);
  if (!refusal.empty()) {
    show_message(QString::fromStdString(refusal));
    return;
  }
  showMarks();
}

void TTempo::DeleteTempoClick() {
  const int row = CurrentTempi->currentRow();
  if (row < 0 || row >= static_cast<int>(tempi_.size())) return;
  const std::string refusal = markup_delete_tempo(&markup, tempi_[row]);
  // The lists are redrawn even after a refusal.
  if (!refusal.empty()) show_message(QString::fromStdString(refusal));
  showMarks();
}

// Reloads the piece with the saved marks behind the patience form. Then it retrains the timing
// model in a progress job, and tells the main window which take name to restore, empty if no take
// was loaded. A reload failure is shown, but training and the refresh still go ahead.
void TTempo::reloadPiece(const std::string& previous_marks) {
  TSpect* window = forms.Spect;
  // The take's name is captured before reload_with_marks runs.
  const QString shown = window->take_loaded() ? QString(take.name) : QString();
  forms.Patience->Begin("Loading the piece with your marks ...");
  const std::string failure = reload_with_marks(previous_marks);
  forms.Patience->End();
  if (!failure.empty()) show_message(QString::fromStdString(failure));
  // progress lives on this stack and the job captures it by reference, so run_job must be done
  // with it before this function returns.
  std::atomic<float> progress{0};
  run_job([&progress] { return retrain_timing_model(&progress).trained ? 1 : 0; }, "Training prediction models ...",
          &progress);
  window->PieceReloaded(shown);
  Refresh();
}

void TTempo::SaveClick() {
  // Nothing happens while the main window is busy.
  if (forms.Spect->busy) return;
  // The player's marks as they stood before the save are handed to the reload as previous_marks.
  const std::string previous = player_marks_text();
  const std::string refusal = markup_save(markup);
  if (!refusal.empty()) {
    show_message(QString::fromStdString(refusal));
    return;
  }
  reloadPiece(previous);
}

void TTempo::RevertClick() {
  if (forms.Spect->busy) return;
  // A false result means there were no player marks to drop, so nothing is reloaded.
  if (!markup_revert()) {
    show_message("You have no marks of your own for this piece: the piece's marks are in force.");
    return;
  }
  reloadPiece("");
}
