// The piece dialog: the installed pieces by title; those the player has
// takes of are on silver.
#pragma once

#include <QDialog>

class QListWidget;

class TScorex : public QDialog {
  Q_OBJECT
 public:
  explicit TScorex(QWidget* parent = nullptr);
  QListWidget* ListBox1 = nullptr;
  void OkClick();

 protected:
  void showEvent(QShowEvent* event) override;
};
