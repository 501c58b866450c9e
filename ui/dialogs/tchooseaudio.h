// "Choose Take": the player's takes of the piece. A first form: the list
// and its buttons (the detail grid comes with the other dialogs).
#pragma once

#include <QDialog>

class QListWidget;

class TChooseAudio : public QDialog {
  Q_OBJECT
 public:
  explicit TChooseAudio(QWidget* parent = nullptr);
  // The chosen take's name after "Ok"; empty otherwise.
  QString chosen;
  QListWidget* TakeList = nullptr;
  void OkClick();

 protected:
  void showEvent(QShowEvent* event) override;
};
