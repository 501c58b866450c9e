/*
 * Lists this installation's players, adds a new one under the chosen instrument and makes the
 * chosen one current. The player list is read once, when the dialog is built. ShowPlayers redraws
 * it from the stored list after each addition. OK starts the chosen player and updates the setup
 * window's status, score button and label.
 */
#include "ui/dialogs/tplayer.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/players.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/listening/player_models.h"
#include "ui/dialogs/tguisetup.h"
#include "ui/forms.h"
#include "ui/messages.h"

TPlayer::TPlayer(QWidget* parent) : QDialog(parent) {
  setObjectName("Player");
  setWindowTitle("Player");
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Players"), 0, 0);
  NameList = new QListWidget;
  NameList->setMinimumSize(220, 220);
  // The list spans rows 1 to 4 of column 0, beside the name, instrument and Add controls.
  grid->addWidget(NameList, 1, 0, 4, 1);

  grid->addWidget(new QLabel("New player's name"), 0, 1);
  NameEdit = new QLineEdit;
  NameEdit->setPlaceholderText("up to 24 characters");
  auto* name_box = new QVBoxLayout;
  name_box->addWidget(NameEdit);
  // A name too long is cut, as it would be silently by a length limit on
  // the field (a paste): here the player sees how it will be kept.
  NameNote = new QLabel;
  NameNote->setObjectName("NameNote");
  NameNote->setWordWrap(true);
  NameNote->hide();
  name_box->addWidget(NameNote);
  grid->addLayout(name_box, 1, 1);
  // Worked out again on every edit; an empty note hides the label, so a name of acceptable length
  // shows nothing.
  connect(NameEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    const std::string note = player_name_note(text.toStdString());
    NameNote->setText(QString::fromStdString(note));
    NameNote->setVisible(!note.empty());
  });
  grid->addWidget(new QLabel("Instrument"), 2, 1);
  InstrumentList = new QListWidget;
  InstrumentList->setMinimumWidth(180);
  grid->addWidget(InstrumentList, 3, 1);
  auto* add = new QPushButton("Add");
  add->setToolTip("Add the new player to the list");
  grid->addWidget(add, 4, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  grid->addWidget(buttons, 5, 0, 1, 2);
  connect(buttons, &QDialogButtonBox::accepted, this, &TPlayer::OkClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(add, &QPushButton::clicked, this, &TPlayer::AddClick);
  connect(NameList, &QListWidget::itemDoubleClicked, this, &TPlayer::OkClick);

  // A failed read is reported, but the dialog is still built and lists whatever player_list holds.
  if (!read_player_list()) show_message(QString::fromStdString(player_list_failure()));
  ShowPlayers();
  const std::vector<std::string> instruments = installed_instruments();
  // An empty list is logged with the data directory it was looked for under; the instrument list
  // then stays empty.
  if (instruments.empty()) log_line("couldn't find %sinstruments", install_data_dir().c_str());
  for (const std::string& name : instruments) InstrumentList->addItem(QString::fromStdString(name));
}

void TPlayer::ShowPlayers(const QString& selected) {
  NameList->clear();
  for (const PLAYER& p : player_list()) {
    auto* item = new QListWidgetItem(QString::fromStdString(p.name));
    item->setToolTip(QString::fromStdString(p.instrument));
    NameList->addItem(item);
    // The row whose text equals `selected` becomes current; with no match, no row is selected.
    if (item->text() == selected) NameList->setCurrentItem(item);
  }
}

void TPlayer::AddClick() {
  const QListWidgetItem* instrument = InstrumentList->currentItem();
  const std::string name = NameEdit->text().toStdString();
  const std::string refused =
      add_player_checked(name, instrument ? instrument->text().toStdString() : "");
  if (!refused.empty()) {
    show_message(QString::fromStdString(refused));
    return;
  }
  // The stored name can differ from the typed one (a long name is cut), so the new row is found by
  // the stored form.
  ShowPlayers(QString::fromStdString(stored_player_name(name)));
  NameEdit->clear();
}

void TPlayer::OkClick() {
  const QListWidgetItem* item = NameList->currentItem();
  if (!item) {
    show_message(NO_PLAYER_SELECTED);
    return;
  }
  // The dialog closes before the player is started; a failure is then reported over the setup
  // window.
  accept();
  if (init_player(item->text().toStdString())) {
    forms.guisetup->SetStatus(QString::fromStdString(selection().player));
    forms.guisetup->ScoreButton->setEnabled(true);
    forms.guisetup->Label2->clear();
  } else {
    show_message(PLAYER_INIT_FAILED);
  }
}
