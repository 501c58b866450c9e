/*
 * Edits the increment the main window steps by, as num/den of a whole note, by arrows, from a list
 * of usual steps, or with "Show All". Every edit goes through apply, which rewrites both spin
 * boxes and the description and writes the increment into the main window's view at once. There is
 * no cancel. Each showing takes the increment back from the view.
 */
#include "ui/dialogs/tsetinc.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/window_rules.h"
#include "ui/forms.h"
#include "ui/tspect.h"

TSetInc::TSetInc(QWidget* parent) : QDialog(parent) {
  setObjectName("SetInc");
  setWindowTitle("Set Increment");
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* form = new QFormLayout;
  Num = new StepSpin;
  Den = new StepSpin;
  for (StepSpin* s : {Num, Den}) {
    // The range only bounds what the boxes show; the step rules act through on_step, not through
    // the spin boxes' own stepping.
    s->setRange(0, MAX_INCREMENT_DEN);
    s->setMinimumWidth(70);
  }
  Num->setToolTip("How many of the den's notes make one step");
  Den->setToolTip("The note value: 1 a whole note, 4 a quarter, 8 an eighth ...");
  form->addRow("Num", Num);
  form->addRow("Den", Den);
  left->addLayout(form);
  ShowAll = new QPushButton("Show All");
  ShowAll->setToolTip("Step to every note");
  left->addWidget(ShowAll);
  Showing = new QLabel;
  Showing->setWordWrap(true);
  Showing->setMinimumWidth(170);
  left->addWidget(Showing);
  left->addStretch();
  Done = new QPushButton("Done");
  Done->setDefault(true);
  left->addWidget(Done);
  layout->addLayout(left);

  Increments = new QListWidget;
  Increments->setToolTip("The usual steps");
  for (const INCREMENT& inc : usual_increments()) Increments->addItem(QString::fromStdString(increment_name(inc)));
  Increments->setMinimumWidth(180);
  // Tall enough for every row with no scroll bar: row height times row count, plus the frame at
  // top and bottom.
  Increments->setFixedHeight(Increments->sizeHintForRow(0) * Increments->count() + 2 * Increments->frameWidth());
  layout->addWidget(Increments, 0, Qt::AlignTop);

  // The step count from arrows or keys goes to the num rule; apply then shows the result the rule
  // produced.
  Num->on_step = [this](int steps) {
    step_increment_num(&increment, steps);
    apply();
  };
  Den->on_step = [this](int steps) {
    step_increment_den(&increment, steps);
    apply();
  };
  connect(ShowAll, &QPushButton::clicked, this, [this] {
    show_all_notes(&increment);
    apply();
  });
  // Choosing a usual step copies it whole, replacing both num and den.
  connect(Increments, &QListWidget::currentRowChanged, this, [this](int row) {
    const std::vector<INCREMENT> usual = usual_increments();
    if (row < 0 || row >= static_cast<int>(usual.size())) return;
    increment = usual[row];
    apply();
  });
  connect(Done, &QPushButton::clicked, this, &QDialog::accept);
}

void TSetInc::showEvent(QShowEvent* event) {
  // The dialog starts from the increment the window uses now.
  increment.num = forms.Spect->view.inc_num;
  increment.den = forms.Spect->view.inc_den;
  // The row is cleared without a signal; with one, the row handler would run and overwrite the
  // increment just read.
  const QSignalBlocker block(Increments);
  Increments->setCurrentRow(-1);
  apply();
  QDialog::showEvent(event);
}

void TSetInc::apply() {
  Num->setValue(increment.num);
  Den->setValue(increment.den);
  Showing->setText(QString::fromStdString(increment_description(increment.num, increment.den)));
  // Written straight to the window, so stepping there follows each edit even before Done.
  forms.Spect->view.inc_num = increment.num;
  forms.Spect->view.inc_den = increment.den;
}
