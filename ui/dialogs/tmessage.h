// The message form: one label and "Ok".
#pragma once

#include <QDialog>

class QLabel;

class Tmessage : public QDialog {
  Q_OBJECT
 public:
  explicit Tmessage(QWidget* parent = nullptr);
  // Modal: returns when the user presses "Ok".
  void ShowText(const QString& text);
  // Modeless, for "Decompressing audio ..." while the work runs.
  void ShowBusy(const QString& text);
  QLabel* Label1 = nullptr;
};
