/*
 * Builds the about dialog: a word-wrapped rich-text label with the program's description and
 * version, and an OK button that accepts and closes the dialog.
 */
#include "ui/dialogs/taboutbox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("About Tembrook");
  auto* layout = new QVBoxLayout(this);
  // TEMBROOK_VERSION must expand to a string literal, because it is joined to the neighbouring
  // literals at compile time.
  auto* text = new QLabel(
      "<h2>Tembrook</h2>"
      "<p>An orchestra that follows you: Tembrook listens to you play, follows you in the "
      "score, and stretches a real orchestra recording so that it stays with you.</p>"
      "<p>Every rehearsal is kept as a take; the takes you approve teach it how you play.</p>"
      "<p>Version " TEMBROOK_VERSION "</p>");
  text->setWordWrap(true);
  text->setMinimumWidth(380);
  layout->addWidget(text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}
