/*
 * Shows the installed pieces, found again on each showing, and loads the one chosen. OK selects
 * the piece by title and decompresses its orchestra audio when none is unpacked. It then reads the
 * score and has the main window finish the load and redraw. Every way out of OkClick that gets
 * past the row check closes the dialog, reporting any failure first.
 */
#include "ui/dialogs/tscorex.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/piece_load.h"
#include "app/players.h"
#include "ui/dialogs/tguisetup.h"
#include "ui/dialogs/tmessage.h"
#include "ui/forms.h"
#include "ui/messages.h"
#include "ui/tspect.h"

TScorex::TScorex(QWidget* parent) : QDialog(parent) {
  setObjectName("Scorex");
  setWindowTitle("Choose Piece");
  auto* layout = new QVBoxLayout(this);
  auto* hint = new QLabel("Pieces you have already rehearsed are shaded.");
  layout->addWidget(hint);
  ListBox1 = new QListWidget;
  ListBox1->setMinimumSize(420, 260);
  layout->addWidget(ListBox1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &TScorex::OkClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TScorex::OkClick);
}

void TScorex::showEvent(QShowEvent* event) {
  // Pieces are looked for again each time, so pieces installed since the last showing appear.
  find_pieces();
  ListBox1->clear();
  for (const PIECE& p : piece_list()) {
    auto* item = new QListWidgetItem(QString::fromStdString(p.title));
    item->setToolTip(QString::fromStdString(p.tag));
    // Grey when the current player has takes of the piece, white otherwise; text is black on both.
    item->setBackground(player_has_takes(selection().player, p.tag) ? QColor(Qt::lightGray)
                                                                   : QColor(Qt::white));
    item->setForeground(QColor(Qt::black));
    ListBox1->addItem(item);
  }
  QDialog::showEvent(event);
}

void TScorex::OkClick() {
  const int row = ListBox1->currentRow();
  // No row chosen, or a row that no longer matches the piece list, leaves the dialog open and does
  // nothing.
  if (row < 0 || row >= static_cast<int>(piece_list().size())) return;
  // The first piece of that title.
  const std::string title = ListBox1->item(row)->text().toStdString();
  for (const PIECE& p : piece_list())
    if (p.title == title) {
      choose_piece(p.tag);
      break;
    }
  // Without unpacked orchestra audio the piece is decompressed first; on failure the score is not
  // read.
  if (!piece_has_raw(selection().tag)) {
    forms.message->ShowBusy("Decompressing audio ...");
    std::string why;
    const int decoded = decompress_orchestra(&why);
    forms.message->hide();
    if (!decoded) {
      // An empty reason falls back to the standard message.
      show_message(why.empty() ? QString(NO_OGG_DATA) : QString::fromStdString(why));
      accept();
      return;
    }
  }
  forms.guisetup->SetStatus("reading score ...");
  std::string why;
  if (load_selected_piece(&why)) {
    forms.Spect->FinishPieceLoad();
    forms.Spect->RefreshView();
  } else {
    // On failure the "reading score" status is cleared before the reason is shown.
    forms.guisetup->SetStatus("");
    show_message(QString::fromStdString(why.empty() ? SCORE_UNREADABLE : why));
  }
  accept();
}
