/*
 * A yes-or-no question, asked by Ask, which shows the box and waits for the answer.
 */
#include "ui/dialogs/tsavepartialrehearsal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TSavePartialRehearsal::TSavePartialRehearsal(QWidget* parent) : QDialog(parent) {
  setObjectName("SavePartialRehearsal");
  setWindowTitle("Save Partial Rehearsal");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Save Partial Rehearsal?"));
  auto* row = new QHBoxLayout;
  auto* yes = new QPushButton("Yes");
  auto* no = new QPushButton("No");
  yes->setDefault(true);
  row->addStretch();
  row->addWidget(yes);
  row->addWidget(no);
  layout->addLayout(row);
  connect(yes, &QPushButton::clicked, this, &QDialog::accept);
  connect(no, &QPushButton::clicked, this, &QDialog::reject);
}

// Yes accepts; No, Escape or closing the window rejects, and all of these give false.
bool TSavePartialRehearsal::Ask() { return exec() == QDialog::Accepted; }
