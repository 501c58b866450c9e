// "Set Audio Device": which sound card the window rehearses and plays on.
// The list is every device able to record one channel and play two at
// 48 kHz, then the file device (no sound card: takes can be viewed, nothing
// is heard). The choice is kept in "drivers" with the list as offered, so a
// changed list asks again at the next start.
#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

class TChooseDriver : public QDialog {
  Q_OBJECT
 public:
  explicit TChooseDriver(QWidget* parent = nullptr);
  QListWidget* DriverList = nullptr;
  QLabel* Hint = nullptr;  // "Please choose driver from list." while nothing is chosen
  QPushButton* DoneButton = nullptr;
  void DoneClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void selectionChanged();
};
