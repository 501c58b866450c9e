/*
 * Holds one reusable message form. Each call puts its text in Label1 and resizes the window to fit
 * it. ShowText then shows the form modal and ShowBusy shows it modeless.
 */
#include "ui/dialogs/tmessage.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Tmessage::Tmessage(QWidget* parent) : QDialog(parent) {
  setObjectName("message");
  setWindowTitle("Tembrook");  // the message form names the program alone
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel;
  Label1->setWordWrap(true);
  Label1->setMinimumWidth(360);
  Label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(Label1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}

void Tmessage::ShowText(const QString& text) {
  Label1->setText(text);
  // The size follows this text rather than the last one shown.
  adjustSize();
  exec();
}

void Tmessage::ShowBusy(const QString& text) {
  Label1->setText(text);
  adjustSize();
  show();
  // Lets the form paint before the caller's long work keeps the event loop from running.
  QApplication::processEvents();
}
