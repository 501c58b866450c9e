// The player dialog: the players of this installation, and a new one.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

class TPlayer : public QDialog {
  Q_OBJECT
 public:
  explicit TPlayer(QWidget* parent = nullptr);
  void ShowPlayers(const QString& selected = QString());

  QListWidget* NameList = nullptr;
  QLineEdit* NameEdit = nullptr;
  QLabel* NameNote = nullptr;  // how a name too long is kept, before Add
  QListWidget* InstrumentList = nullptr;

  void AddClick();
  void OkClick();
};
