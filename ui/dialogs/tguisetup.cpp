/*
 * The starting dialog for choosing a player and a piece. Player and Score open their own dialogs,
 * and Score refuses until a player is chosen. Recall Last reads the saved last choice, selects
 * that piece, initialises that player, loads the piece, closes, and loads the newest take. The
 * status line shows the saved choice, replaced by the current selection when there is one.
 */
#include "ui/dialogs/tguisetup.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/piece_load.h"
#include "app/players.h"
#include "app/take_list.h"
#include "ui/dialogs/tplayer.h"
#include "ui/dialogs/tscorex.h"
#include "ui/forms.h"
#include "ui/messages.h"
#include "ui/tspect.h"

Tguisetup::Tguisetup(QWidget* parent) : QDialog(parent) {
  setObjectName("guisetup");
  setWindowTitle("Choose Player and Piece");
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(
      "Choose who plays, then the piece. \"Recall Last\" brings back the player, piece and newest take of "
      "your last session.");
  intro->setWordWrap(true);
  layout->addWidget(intro);

  auto* grid = new QGridLayout;
  PlayerButton = new QPushButton("Player...");
  PlayerButton->setToolTip("Choose or add the player (p)");
  ScoreButton = new QPushButton("Score...");
  ScoreButton->setToolTip("Choose the piece");
  RecallButton = new QPushButton("Recall Last");
  RecallButton->setToolTip("The player and piece of the last session");
  grid->addWidget(PlayerButton, 0, 0);
  grid->addWidget(ScoreButton, 0, 1);
  grid->addWidget(RecallButton, 0, 2);
  layout->addLayout(grid);

  StatusLine = new QLabel;
  StatusLine->setObjectName("StatusLine");
  StatusLine->setFrameShape(QFrame::StyledPanel);
  StatusLine->setMinimumHeight(StatusLine->fontMetrics().height() + 10);
  StatusLine->setMinimumWidth(420);
  layout->addWidget(StatusLine);
  Label2 = new QLabel;
  Label2->setWordWrap(true);
  layout->addWidget(Label2);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  connect(PlayerButton, &QPushButton::clicked, this, &Tguisetup::PlayerButtonClick);
  connect(ScoreButton, &QPushButton::clicked, this, &Tguisetup::ScoreButtonClick);
  connect(RecallButton, &QPushButton::clicked, this, &Tguisetup::RecallButtonClick);
}

// processEvents lets the new text paint before a long step that follows, such as reading the score
// in RecallButtonClick.
void Tguisetup::SetStatus(const QString& text) {
  StatusLine->setText(text);
  QApplication::processEvents();
}

void Tguisetup::showEvent(QShowEvent* event) {
  // Recall Last stays disabled unless a last choice can be read.
  RecallButton->setEnabled(false);
  std::string player, tag, title;
  if (read_last_choice(&player, &tag, &title)) {
    SetStatus(QString::fromStdString(player) + ", " + QString::fromStdString(title));
    RecallButton->setEnabled(true);
  }
  // The current selection overrides the saved choice shown just above.
  if (!selection().player.empty()) {
    QString text = QString::fromStdString(selection().player);
    if (!selection().title.empty()) text += ", " + QString::fromStdString(selection().title);
    SetStatus(text);
  }
  QDialog::showEvent(event);
}

void Tguisetup::PlayerButtonClick() { forms.Player->exec(); }

void Tguisetup::ScoreButtonClick() {
  if (selection().player.empty()) {
    show_message(CHOOSE_PLAYER_FIRST);
    return;
  }
  forms.Scorex->exec();
  forms.Spect->RefreshView();
}

void Tguisetup::RecallButtonClick() {
  SetStatus("reading score ...");
  std::string player, tag, title;
  if (!read_last_choice(&player, &tag, &title)) return;
  // The piece is chosen before the player is initialised and the selected piece loaded.
  choose_piece(tag);
  std::string why;
  // A player failure names the player and adds the player list's own failure when it has one.
  if (!init_player(player)) {
    why = PLAYER_INIT_FAILED + std::string(" ") + player;
    if (!player_list_failure().empty()) why += ": " + player_list_failure();
  } else if (load_selected_piece(&why)) {
    forms.Spect->FinishPieceLoad();
    // The dialog closes once the piece is loaded; the take is loaded after that, and only if the
    // piece has any takes.
    accept();
    // Where the last session left off: the newest take, as Load Take offers it.
    const std::vector<TAKE_DETAILS> takes = take_details();
    if (!takes.empty()) forms.Spect->LoadTake(QString::fromStdString(takes.back().name));
    forms.Spect->RefreshView();
    return;
  }
  // On failure the status is cleared and the reason shown, with SCORE_UNREADABLE when the load
  // gave none.
  SetStatus("");
  show_message(QString::fromStdString(why.empty() ? SCORE_UNREADABLE : why));
}
