// "Set Increment": which notes the main window's stepping visits, as a
// multiple of num/den of a whole note, or every note ("Show All").
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <functional>

#include "app/increment.h"

class QLabel;
class QListWidget;
class QPushButton;

// An up-down whose steps the dialog's rules decide (den doubles and halves).
class StepSpin : public QSpinBox {
  Q_OBJECT
 public:
  StepSpin() { lineEdit()->setReadOnly(true); }
  std::function<void(int)> on_step;
  void stepBy(int steps) override {
    if (on_step) on_step(steps);
  }

 protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};

class TSetInc : public QDialog {
  Q_OBJECT
 public:
  explicit TSetInc(QWidget* parent = nullptr);
  StepSpin *Num = nullptr, *Den = nullptr;
  QPushButton* ShowAll = nullptr;
  QListWidget* Increments = nullptr;
  QLabel* Showing = nullptr;
  QPushButton* Done = nullptr;

  INCREMENT increment;  // kept between openings: the first touch is once a run

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void apply();  // the window steps by the increment at once
};
