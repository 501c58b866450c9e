// The set-up dialog: choose the player, then the piece, or recall the last
// choice.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class Tguisetup : public QDialog {
  Q_OBJECT
 public:
  explicit Tguisetup(QWidget* parent = nullptr);
  void SetStatus(const QString& text);

  QLabel* StatusLine = nullptr;
  QLabel* Label2 = nullptr;
  QPushButton* PlayerButton = nullptr;
  QPushButton* ScoreButton = nullptr;
  QPushButton* RecallButton = nullptr;

  void PlayerButtonClick();
  void ScoreButtonClick();
  void RecallButtonClick();

 protected:
  void showEvent(QShowEvent* event) override;
};
