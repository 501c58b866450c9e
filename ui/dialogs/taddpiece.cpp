/*
 * Collects what an import needs: a score path whose parts fill a solo chooser and a checkable
 * accompaniment list, a recording path, an optional note-times table, a title and a tag. Every way
 * of reading a score (browsing, finishing an edit, or pressing Add with a new path) goes through
 * ChooseScore. ChooseScore stores the path and the parts it read in request_ and choice_, and
 * proposes a title and tag. Picking a solo part rebuilds the accompaniment list from choice_, so
 * the lists only mean something after ChooseScore has run. AddClick builds a fresh request from
 * the widgets and stores it only when nothing refuses it; showEvent clears everything for the next
 * piece.
 */
#include "ui/dialogs/taddpiece.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "ui/messages.h"

namespace {

// Builds the label used in both part lists: the number, then the name if any, then the instrument
// in brackets only when it differs from the name, then the note count. Number 2, name "Violin",
// instrument "Violin", 140 notes gives "2  Violin, 140 notes".
QString part_text(const SCORE_PART& p) {
  QString text = QString("%1").arg(p.number);
  if (!p.name.empty()) text += "  " + QString::fromStdString(p.name);
  if (!p.instrument.empty() && p.instrument != p.name) text += " (" + QString::fromStdString(p.instrument) + ")";
  return text + QString(", %1 notes").arg(p.notes);
}

}  // namespace

// Rows are laid out on a three-column grid (label, field, button), and row advances as each row is
// added; single fields span columns 1 to 2.
TAddPiece::TAddPiece(QWidget* parent) : QDialog(parent) {
  setObjectName("AddPiece");
  setWindowTitle("Add Piece");
  auto* grid = new QGridLayout(this);
  int row = 0;
  auto* intro = new QLabel(
      "A score (MIDI or MusicXML) and a recording of its accompaniment make a piece. Tembrook finds "
      "every accompaniment note in the recording by itself.");
  intro->setWordWrap(true);
  grid->addWidget(intro, row++, 0, 1, 3);

  // A file chosen by typing its name or by browsing.
  auto file_row = [grid, &row](const char* label, const char* placeholder, QLineEdit** edit, QPushButton** browse) {
    grid->addWidget(new QLabel(label), row, 0);
    *edit = new QLineEdit;
    (*edit)->setPlaceholderText(placeholder);
    grid->addWidget(*edit, row, 1);
    *browse = new QPushButton("Browse...");
    // Only this call advances row, so the label, edit and button share one row; the out-parameters
    // hand the new widgets to the caller's members, which the connects below need.
    grid->addWidget(*browse, row++, 2);
  };
  file_row("Score file", ".mid, .musicxml, .xml or .mxl", &ScoreEdit, &ScoreButton);
  ScoreEdit->setMinimumWidth(360);

  grid->addWidget(new QLabel("Solo part"), row, 0);
  SoloList = new QComboBox;
  SoloList->setToolTip("The part you play");
  grid->addWidget(SoloList, row++, 1, 1, 2);

  // AlignTop keeps the label level with the first line of the taller list.
  grid->addWidget(new QLabel("Accompaniment"), row, 0, Qt::AlignTop);
  AccompList = new QListWidget;
  AccompList->setToolTip("The parts the orchestra recording plays");
  AccompList->setMaximumHeight(110);
  grid->addWidget(AccompList, row++, 1, 1, 2);

  file_row("Orchestra recording", "WAV, FLAC, Ogg, ...", &OrchestraEdit, &OrchestraButton);

  file_row("Note times", "optional: a table of the recording's note times", &TimesEdit, &TimesButton);
  TimesEdit->setToolTip("A table you already have, one line per accompaniment onset: its time in the score's "
                        "file, a tab, its time in the recording (seconds). Its lines win; the alignment "
                        "places the onsets it leaves out.");

  grid->addWidget(new QLabel("Title"), row, 0);
  TitleEdit = new QLineEdit;
  grid->addWidget(TitleEdit, row++, 1, 1, 2);
  grid->addWidget(new QLabel("Tag"), row, 0);
  TagEdit = new QLineEdit;
  TagEdit->setToolTip("The piece's folder name: letters, digits, \"-\" and \"_\"");
  grid->addWidget(TagEdit, row++, 1, 1, 2);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
  // The Add button has AcceptRole, so its click emits accepted, which goes to AddClick rather than
  // straight to accept; the dialog closes only when AddClick calls accept itself.
  AddButton = buttons->addButton("Add", QDialogButtonBox::AcceptRole);
  grid->addWidget(buttons, row++, 0, 1, 3);
  connect(buttons, &QDialogButtonBox::accepted, this, &TAddPiece::AddClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(ScoreButton, &QPushButton::clicked, this, &TAddPiece::ScoreButtonClick);
  connect(OrchestraButton, &QPushButton::clicked, this, &TAddPiece::OrchestraButtonClick);
  connect(TimesButton, &QPushButton::clicked, this, &TAddPiece::TimesButtonClick);
  // The score is re-read only when the text differs from the path last read, so leaving the field
  // unchanged keeps the user's part choices instead of rebuilding both lists.
  connect(ScoreEdit, &QLineEdit::editingFinished, this, [this] {
    if (ScoreEdit->text() != QString::fromStdString(request_.midi_path)) ChooseScore(ScoreEdit->text());
  });
  // This also fires when ChooseScore selects the first part, which is how the accompaniment list
  // first gets filled.
  connect(SoloList, &QComboBox::currentIndexChanged, this, &TAddPiece::SoloListChange);
}

void TAddPiece::showEvent(QShowEvent* event) {
  // Each piece starts afresh.
  request_ = MIDI_IMPORT{};
  // Clearing request_ as well means the editingFinished check and AddClick compare against an
  // empty path, and request() no longer holds the last accepted piece.
  choice_ = SCORE_CHOICE{};
  for (QLineEdit* edit : {ScoreEdit, OrchestraEdit, TimesEdit, TitleEdit, TagEdit}) edit->clear();
  SoloList->clear();
  AccompList->clear();
  QDialog::showEvent(event);
}

bool TAddPiece::ChooseScore(const QString& path) {
  ScoreEdit->setText(path);
  request_.midi_path = path.toStdString();
  choice_ = read_score_choice(request_.midi_path);
  // Signals stay blocked while the combo is refilled, so SoloListChange never runs on half-filled
  // contents; index -1 leaves no solo chosen.
  SoloList->blockSignals(true);
  SoloList->clear();
  for (const SCORE_PART& p : choice_.parts) SoloList->addItem(part_text(p), p.number);
  SoloList->setCurrentIndex(-1);
  SoloList->blockSignals(false);
  AccompList->clear();
  // On failure both lists stay empty, but request_.midi_path keeps the path, so AddClick does not
  // re-read the same text and refuses the request because no part is ticked.
  if (!choice_.failure.empty()) {
    show_message(QString::fromStdString(choice_.failure));
    return false;
  }
  TitleEdit->setText(QString::fromStdString(choice_.title));
  TagEdit->setText(QString::fromStdString(proposed_tag(request_.midi_path)));
  // The soloist is usually the first part of a score; the user says otherwise.
  if (!choice_.parts.empty()) SoloList->setCurrentIndex(0);
  return true;
}

// These only set the text; AddClick reads the paths from the edits.
void TAddPiece::ChooseOrchestra(const QString& path) { OrchestraEdit->setText(path); }
void TAddPiece::ChooseTimes(const QString& path) { TimesEdit->setText(path); }

void TAddPiece::ScoreButtonClick() {
  const QString path = QFileDialog::getOpenFileName(this, "Score file", QString(),
                                                    "Scores (*.mid *.midi *.musicxml *.xml *.mxl);;All files (*)");
  // A cancelled file dialog gives an empty path, which leaves the current score and lists
  // untouched.
  if (!path.isEmpty()) ChooseScore(path);
}

void TAddPiece::OrchestraButtonClick() {
  const QString path = QFileDialog::getOpenFileName(
      this, "Orchestra recording", QString(),
      "Recordings (*.wav *.flac *.ogg *.oga *.aif *.aiff *.mp3);;All files (*)");
  if (!path.isEmpty()) ChooseOrchestra(path);
}

void TAddPiece::TimesButtonClick() {
  const QString path = QFileDialog::getOpenFileName(this, "Note times", QString(),
                                                    "Tables (*.tsv *.txt *.csv);;All files (*)");
  if (!path.isEmpty()) ChooseTimes(path);
}

void TAddPiece::SoloListChange() {
  // Every other part accompanies until the user unticks it.
  AccompList->clear();
  // currentData is invalid while no row is chosen, and -1 then stands for no solo part.
  const int solo = SoloList->currentData().isValid() ? SoloList->currentData().toInt() : -1;
  for (const SCORE_PART& p : choice_.parts) {
    if (p.number == solo) continue;
    // The constructor parents the item to AccompList and adds it; AddClick reads back the part
    // number stored under UserRole.
    auto* item = new QListWidgetItem(part_text(p), AccompList);
    item->setData(Qt::UserRole, p.number);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
}

void TAddPiece::AddClick() {
  // A path typed but not yet read shows its parts first.
  const QString typed = ScoreEdit->text().trimmed();
  // The dialog stays open after the read so the user can check the parts; pressing Add again with
  // the same text goes on to build the request.
  if (!typed.isEmpty() && typed.toStdString() != request_.midi_path) {
    ChooseScore(typed);
    return;
  }
  // The request is built in a local so request_ keeps its earlier value until every check has
  // passed.
  MIDI_IMPORT request;
  request.midi_path = ScoreEdit->text().trimmed().toStdString();
  request.solo_part = SoloList->currentData().isValid() ? SoloList->currentData().toInt() : -1;
  for (int i = 0; i < AccompList->count(); ++i)
    if (AccompList->item(i)->checkState() == Qt::Checked)
      request.accomp_parts.push_back(AccompList->item(i)->data(Qt::UserRole).toInt());
  request.orchestra_audio = OrchestraEdit->text().trimmed().toStdString();
  request.orchestra_times = TimesEdit->text().trimmed().toStdString();
  request.title = TitleEdit->text().trimmed().toStdString();
  request.tag = TagEdit->text().trimmed().toStdString();
  // Only the first refusal is shown: add_piece_refusal's own, then NO_ACCOMPANIMENT, then the
  // score's read failure.
  std::string refusal = add_piece_refusal(request);
  // No part ticked would mean every part to the importer: not what the user said.
  if (refusal.empty() && request.accomp_parts.empty()) refusal = NO_ACCOMPANIMENT;
  if (refusal.empty() && !choice_.failure.empty()) refusal = choice_.failure;
  if (!refusal.empty()) {
    show_message(QString::fromStdString(refusal));
    return;
  }
  request_ = request;
  accept();
}
