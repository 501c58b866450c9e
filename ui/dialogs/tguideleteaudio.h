// "Delete Rehearsal": deletes the loaded take's files, and nothing of any
// other take.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class Tguideleteaudio : public QDialog {
  Q_OBJECT
 public:
  explicit Tguideleteaudio(QWidget* parent = nullptr);
  QLabel* Label1 = nullptr;
  QPushButton *YesButton = nullptr, *NoButton = nullptr;
  void YesClick();

 protected:
  void showEvent(QShowEvent* event) override;
};
