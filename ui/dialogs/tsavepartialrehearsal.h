// After a rehearsal that was stopped early: keep what was played?
#pragma once

#include <QDialog>

class TSavePartialRehearsal : public QDialog {
  Q_OBJECT
 public:
  explicit TSavePartialRehearsal(QWidget* parent = nullptr);
  // True for "Yes".
  bool Ask();
};
